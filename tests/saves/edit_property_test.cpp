// Edits on generated saves of the three releases (teleporter pairs, fixed
// records, creatures with possessions, chests of both parities, money boxes,
// postfix entries): every kind of edit, the save written and read back after
// each round, the linkage checked by every edit of the object index.
#include <gtest/gtest.h>

#include <set>

#include "edit_support.h"
#include "graphics/archive.h"

namespace {

using namespace edit_test;
using vek_saves::EditFault;

struct Place {
    std::size_t map;
    std::uint16_t x;
    std::uint16_t y;
};

std::vector<Place> places_of(const vek_saves::SaveFileFull& full) {
    std::vector<Place> out;
    for (const auto& tile : full.record_stream.tile_chains)
        out.push_back({tile.map_index, tile.tile_x, tile.tile_y});
    return out;
}

const std::vector<vek_saves::CheckcodeRecord>& appended(const vek_saves::SaveFileFull& full,
                                                        std::size_t tile) {
    return full.record_stream.tile_chains[tile].appended_records.records;
}

template <class R> void expect_done_or(const R& result, std::set<EditFault> allowed) {
    if (!result) {
        EXPECT_TRUE(allowed.count(result.error().kind()) != 0) << result.error().message();
    }
}

TEST(EditProperty, EditsOnGeneratedSavesAreWrittenAndReadBack) {
    for (const auto release : releases) {
        for (std::uint32_t seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "release " << static_cast<int>(release) << " seed " << seed);
            const auto sample = fx::sample_stream_save(release, seed);
            const Built b = built(sample.save);
            const Bytes archive_bytes = archive_for(sample.spec);
            const auto archive = vek_graphics::Archive::parse(archive_bytes).value();
            auto decoded_save = b.save.decode_full(b.map_info, &archive);
            ASSERT_TRUE(decoded_save) << decoded_save.error().message();
            vek_saves::SaveFileFull& full = *decoded_save;
            const auto& info = b.map_info;
            const auto places = places_of(full);

            // A potion on every tile that can hold objects.
            for (std::size_t i = 0; i < places.size(); ++i) {
                const Place& p = places[i];
                expect_done_or(full.add_object(info, p.map, p.x, p.y, static_cast<std::uint8_t>(i % 4),
                                               potion(static_cast<std::uint16_t>(i))),
                               {EditFault::TileCannotHoldObjects});
            }
            expect_reads_back(full, info, &archive);

            // Something into every class-0 chest and every creature; doors change state.
            for (std::size_t i = 0; i < places.size(); ++i) {
                const Place& p = places[i];
                for (std::size_t slot = 0; slot < appended(full, i).size(); ++slot) {
                    const auto& record = appended(full, i)[slot];
                    if (record.rec_type == 9 && record.chest_class == 0) {
                        EXPECT_TRUE(full.add_to_chest(info, p.map, p.x, p.y, slot, misc(0x4011)));
                    } else if (record.rec_type == 4) {
                        EXPECT_TRUE(full.add_to_creature(info, &archive, p.map, p.x, p.y, slot,
                                                         static_cast<std::uint8_t>(slot % 4),
                                                         weapon(0x0042)));
                    }
                }
                expect_done_or(full.set_door_state(info, p.map, p.x, p.y,
                                                   static_cast<vek_saves::DoorState>((p.x + p.y) % 6)),
                               {EditFault::NotADoor});
            }
            // Every hero's first slot holds a weapon, its second nothing; the cursor a chest.
            for (std::size_t hero = 0; hero < full.record_stream.champion_inventory.size(); ++hero) {
                EXPECT_TRUE(
                    full.set_inventory_item(hero, vek_saves::SlotNumber{0}, DungeonObject(weapon(0x0100))));
                EXPECT_TRUE(full.set_inventory_item(hero, vek_saves::SlotNumber{1}, std::nullopt));
            }
            EXPECT_TRUE(full.set_cursor_item(DungeonObject(chest(0xA000))));
            expect_reads_back(full, info, &archive);

            // Every object off every tile, last first; those the stored chains
            // do not hold, or whose leaving would bring a fixed-category
            // object forward, stay.
            for (std::size_t i = 0; i < places.size(); ++i) {
                const Place& p = places[i];
                for (std::size_t slot = appended(full, i).size(); slot-- > 0;) {
                    const std::uint8_t type = appended(full, i)[slot].rec_type;
                    const std::set<EditFault> allowed = {EditFault::RecordStreamUnavailable,
                                                         EditFault::JoinsFixedRecords};
                    if (type >= 5 && type <= 10) {
                        expect_done_or(full.remove_object(info, p.map, p.x, p.y, slot), allowed);
                    } else if (type == 4) {
                        expect_done_or(full.despawn_creature(info, p.map, p.x, p.y, slot), allowed);
                    } else {
                        expect_done_or(full.unlink_dynamic_record(info, p.map, p.x, p.y, slot), allowed);
                    }
                }
            }
            expect_reads_back(full, info, &archive);
        }
    }
}

} // namespace
