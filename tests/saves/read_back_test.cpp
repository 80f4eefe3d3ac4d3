// The re-encode's last check: the record stream a written save reads back
// must be the one it was written from, and a refusal names where it differs.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "edit_support.h"
#include "saves/records/read_back.h"

namespace {

using namespace edit_test;
using vek_saves::CheckcodeRecord;
using vek_saves::RecordStream;

// A record with only type and body set; every other field keeps its default, so the read-back
// comparison sees differences only where a case makes one.
CheckcodeRecord body_record(std::uint8_t type, Bytes data) {
    CheckcodeRecord r;
    r.rec_type = type;
    r.data = std::move(data);
    return r;
}

// One champion with a weapon in slot 2, a potion on the cursor, one timer
// link, two tiles (the second holding a chest with a misc item inside), one
// postfix entry.
RecordStream sample_stream() {
    RecordStream s;
    // Thirty slots, the count the decoder reads per champion, so the unedited stream is
    // consistent.
    s.champion_inventory.assign(1, std::vector<std::optional<CheckcodeRecord>>(30));
    s.champion_inventory[0][2] = body_record(5, {0, 0, 0x12, 0x01});
    s.cursor_item = body_record(8, {0, 0, 0x34, 0x56});
    // A link for timer 3 whose chain holds one 8-byte record; the link cases below edit its index
    // and its record list.
    s.timer_actuator_links.push_back({3, {{body_record(3, {0, 0, 0, 0, 0x05, 0, 0, 0})}}});
    vek_saves::TileChain door;
    door.floor_bits = 5;
    vek_saves::TileChain floor;
    floor.tile_y = 1;
    // The chest has `index_offset` 1 and one misc sub-record, so a byte deep inside a tile's
    // appended records can be edited.
    CheckcodeRecord chest = body_record(9, {0, 0, 0, 0, 0, 0x20, 0, 0});
    chest.chest_class = 0;
    chest.index_offset = 1;
    chest.sub_records = {body_record(10, {0, 0, 0x07, 0x00})};
    floor.appended_records.records = {chest};
    s.tile_chains = {door, floor};
    // 0x155 is 341. The postfix case below writes 0x156, which is 342, and the refusal quotes both
    // in decimal.
    s.cloud_postfix = {{14, 0, 0x155}};
    return s;
}

TEST(ReadBack, NamesTheFirstPlaceInStreamOrderThatDiffers) {
    const RecordStream read = sample_stream();
    // Identical streams yield no refusal, so every refusal below comes from its case's edit.
    EXPECT_FALSE(vek_saves::read_back_difference(read, read));
    const std::string otherwise = "would read back otherwise from the written save";
    const struct {
        const char* name;
        std::function<void(RecordStream&)> edit;
        std::string error;
    } cases[] = {
        {"a body byte in a slot", [](RecordStream& s) { s.champion_inventory[0][2]->data[3] = 0x81; },
         "cannot encode `champion_inventory[0][2].data[3]`: it " + otherwise + ": 0x81 reads back as 0x01"},
        {"a record in an empty slot",
         [](RecordStream& s) { s.champion_inventory[0][5] = body_record(8, {}); },
         "cannot encode `champion_inventory[0][5]`: it " + otherwise + ": the record reads back as none"},
        {"an inventory more", [](RecordStream& s) { s.champion_inventory.emplace_back(30); },
         "cannot encode `champion_inventory`: it " + otherwise + ": 2 inventories read back as 1"},
        {"the cursor's index offset", [](RecordStream& s) { s.cursor_item->index_offset = 1; },
         "cannot encode `cursor_item.index_offset`: it " + otherwise + ": 1 reads back as absent"},
        {"no cursor item", [](RecordStream& s) { s.cursor_item.reset(); },
         "cannot encode `cursor_item`: it " + otherwise + ": an empty slot reads back with a record"},
        {"a link's timer", [](RecordStream& s) { s.timer_actuator_links[0].timer_index = 4; },
         "cannot encode `timer_actuator_links[0].timer_index`: it " + otherwise + ": 4 reads back as 3"},
        {"a link more", [](RecordStream& s) { s.timer_actuator_links.push_back(s.timer_actuator_links[0]); },
         "cannot encode `timer_actuator_links`: it " + otherwise + ": 2 entries read back as 1"},
        {"a link's record", [](RecordStream& s) { s.timer_actuator_links[0].chain.records.clear(); },
         "cannot encode `timer_actuator_links[0].chain.records`: it " + otherwise +
             ": 0 records read back as 1"},
        {"a door's state", [](RecordStream& s) { s.tile_chains[0].floor_bits = 6; },
         "cannot encode `tile_chains[0].floor_bits`: tile (0, 0) of map 0 " + otherwise +
             ": 6 reads back as 5"},
        {"a fixed record's body",
         [](RecordStream& s) {
             // Adds one fixed-record read where the tile had none, so the count is reported: 1
             // written against 0 read back.
             s.tile_chains[0].existing_chain_reads = {{0, {0, 0, 0, 0x2A}, {}}};
         },
         "cannot encode `tile_chains[0].existing_chain_reads`: tile (0, 0) of map 0 " + otherwise +
             ": 1 records read back as 0"},
        {"a chest's content",
         [](RecordStream& s) { s.tile_chains[1].appended_records.records[0].sub_records[0].data[2] = 0xFF; },
         "cannot encode `tile_chains[1].appended_records.records[0].sub_records[0].data[2]`: tile (0, 1) of "
         "map 0 " +
             otherwise + ": 0xff reads back as 0x07"},
        {"a tile more", [](RecordStream& s) { s.tile_chains.emplace_back(); },
         "cannot encode `tile_chains`: it " + otherwise + ": 3 entries read back as 2"},
        {"a postfix value", [](RecordStream& s) { s.cloud_postfix[0].value_10bit = 0x156; },
         "cannot encode `cloud_postfix[0].value_10bit`: it " + otherwise + ": 342 reads back as 341"},
        {"a postfix entry fewer", [](RecordStream& s) { s.cloud_postfix.clear(); },
         "cannot encode `cloud_postfix`: it " + otherwise + ": 0 entries read back as 1"},
        // The cursor comes before the tiles in the stream.
        {"two places",
         [](RecordStream& s) {
             // Both the tile and the cursor differ. Only the cursor is reported because it comes
             // earlier in stream order.
             s.tile_chains[0].floor_bits = 6;
             s.cursor_item->data[2] = 0x35;
         },
         "cannot encode `cursor_item.data[2]`: it " + otherwise + ": 0x35 reads back as 0x34"},
    };
    for (const auto& c : cases) {
        // `read` plays the stream read back and the edited copy plays the one written; that is the
        // argument order `read_back_difference` takes.
        RecordStream written = read;
        c.edit(written);
        const auto refusal = vek_saves::read_back_difference(read, written);
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->message(), c.error) << c.name;
    }
}

// A record stream without tile chains (a save without maps, or one whose
// chains were let go) is not written again but copied behind the head as
// stored: unedited, the save comes back as it was, and its head may change;
// an edit of its other lists would be lost, and the write refuses it.
TEST(ReadBack, AStreamCopiedAsStoredMustStillBeTheOneGiven) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        // A save built without maps, whose stream therefore has no tile chains.
        const auto without_maps = decoded(stream_save(release, {}, {}, 1));
        auto with_maps = decoded(stream_save(release, {fx::make_map(2, 3)}, {}, 1));
        ASSERT_FALSE(with_maps.full.record_stream.tile_chains.empty());
        // Clearing the chains sends the save with maps down the same copy-as-stored path as the
        // one without.
        with_maps.full.record_stream.tile_chains.clear();
        // `e` is taken by value, so each pass edits its own copy and the second save starts
        // unedited.
        for (Edited e : {without_maps, with_maps}) {
            const auto unedited = e.full.to_bytes_from_fields(e.b.map_info, nullptr);
            ASSERT_TRUE(unedited) << unedited.error().message();
            // Unedited, the write reproduces the stored file byte for byte.
            EXPECT_EQ(*unedited, e.b.file);

            // Flipping the low bit of `player_x` changes only the head. The write must accept it,
            // and the parsed result must hold the new value.
            e.full.gameplay.savegamebuffer.player_x ^= 1;
            const auto moved = e.full.to_bytes_from_fields(e.b.map_info, nullptr);
            ASSERT_TRUE(moved) << moved.error().message();
            EXPECT_EQ(vek_saves::SaveFile::parse(*moved, big(release))
                          .value()
                          .decode_gameplay_sections()
                          .value()
                          .savegamebuffer.player_x,
                      e.full.gameplay.savegamebuffer.player_x);

            // Adds a cursor item that the copied stream does not contain, so reading the written
            // file would find none and the write is refused.
            e.full.record_stream.cursor_item = body_record(8, {0, 0, 0x34, 0x12});
            EXPECT_EQ(
                e.full.to_bytes_from_fields(e.b.map_info, nullptr).error().message(),
                "cannot encode `cursor_item`: it would read back otherwise from the written save: the record "
                "reads back as none");
        }
    }
}

} // namespace
