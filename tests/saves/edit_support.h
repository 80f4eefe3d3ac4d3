// Shared by the editing tests: saves written through the record-stream
// builder and decoded, objects whose every field the record stream stores,
// and the check that an edited save is written and reads back as it stands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "saves/linkage.h"
#include "stream_support.h"

namespace edit_test {

using namespace stream_test;
using vek_saves::DungeonObject;

// A save being edited: what the builder wrote and its decode.
struct Edited {
    fx::StreamSave sample;
    Built b;
    vek_saves::SaveFileFull full;
};

// A save of the release with the maps and tiles and `champions` champions
// with empty inventories; finish it with decoded().
inline fx::StreamSave stream_save(fx::Release release, std::vector<fx::BuiltMap> maps,
                                  std::vector<fx::StreamTile> tiles, std::size_t champions = 0) {
    fx::StreamSave s{fx::SaveBuilder::for_release(release), {}, {}};
    for (auto& m : maps)
        s.save.dungeon.add(std::move(m));
    s.spec.tiles = std::move(tiles);
    s.save.champions.resize(champions);
    s.save.sync_counts();
    s.spec.inventory.assign(champions, std::vector<std::optional<fx::CodedObject>>(30));
    return s;
}

// Writes the stream, adding `fillers` OBJECT_NULL entries behind the chain
// heads, and decodes the save.
inline Edited decoded(fx::StreamSave s, std::size_t fillers = 0,
                      const vek_graphics::Archive* archive = nullptr) {
    s.read = fx::write_record_stream(s.save, s.spec);
    s.save.dungeon.object_list->insert(s.save.dungeon.object_list->end(), fillers, vek_saves::OBJECT_NULL);
    Built b = built(s.save);
    auto full = b.save.decode_full(b.map_info, archive);
    EXPECT_TRUE(full) << full.error().message();
    EXPECT_EQ(full->record_stream_state, vek_saves::RecordStreamState::Whole);
    return {std::move(s), std::move(b), std::move(full).value()};
}

// A stored record coded in full, as the appended objects of a tile code it.
inline fx::CodedObject coded(const fx::BuiltRecord& record, fx::Release release,
                             std::uint8_t index_offset = 0) {
    fx::CodedObject o;
    o.type = record.category;
    record.append(o.record, fx::order_of(release));
    o.index_offset = index_offset;
    return o;
}

// A stored chest coded in full, of the class, with its extra bit and contents.
inline fx::CodedObject chest_object(const fx::BuiltRecord& record, fx::Release release,
                                    std::uint8_t chest_class, bool extra,
                                    std::vector<fx::CodedObject> inner = {}) {
    fx::CodedObject o = coded(record, release, chest_class);
    o.chest_class = chest_class;
    o.chest_extra = extra;
    o.inner = std::move(inner);
    return o;
}

// Objects whose fields hold only bits the record stream stores (outside a money box).
inline vek_dungeon::Weapon weapon(std::uint16_t attributes) {
    return {0, static_cast<std::uint16_t>(attributes & 0x3DFF)};
}
inline vek_dungeon::Misc misc(std::uint16_t attributes) {
    return {0, static_cast<std::uint16_t>(attributes & 0xC0FF)};
}
inline vek_dungeon::Potion potion(std::uint16_t attributes) { return {0, attributes}; }
inline vek_dungeon::Chest chest(std::uint16_t attributes) {
    return {0, 0, static_cast<std::uint16_t>(attributes & 0xE000), 0};
}
// Fits both creature masks.
inline vek_dungeon::Creature creature_template() {
    vek_dungeon::Creature c;
    c.hp = 0x0123;
    c.anim_seq = 0x0456;
    c.anim_frame = 0x789A;
    c.trigger_loc = 0x0012;
    c.dir_flags = 0x0500;
    return c;
}

// Writes the edited save, decodes what was written and expects what the
// edit left in memory: the record stream (its copy of the record arrays and
// its end aside), the object index sections, and a valid linkage.
inline void expect_reads_back(const vek_saves::SaveFileFull& edited,
                              const vek_dungeon::DungeonMapInfo& map_info,
                              const vek_graphics::Archive* archive = nullptr) {
    auto bytes = edited.to_bytes_from_fields(map_info, archive);
    ASSERT_TRUE(bytes) << bytes.error().message();
    auto save = vek_saves::SaveFile::parse(*bytes, edited.save.big_endian);
    ASSERT_TRUE(save) << save.error().message();
    auto again = save->decode_full(map_info, archive);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(again->record_stream_state, vek_saves::RecordStreamState::Whole);
    const auto& got = again->record_stream;
    const auto& want = edited.record_stream;
    EXPECT_EQ(got.champion_inventory, want.champion_inventory);
    EXPECT_EQ(got.cursor_item, want.cursor_item);
    EXPECT_EQ(got.timer_actuator_links, want.timer_actuator_links);
    EXPECT_EQ(got.tile_chains, want.tile_chains);
    EXPECT_EQ(got.cloud_postfix, want.cloud_postfix);
    EXPECT_EQ(save->obj_list, edited.save.obj_list);
    EXPECT_EQ(save->obj_link_arrays, edited.save.obj_link_arrays);
    EXPECT_EQ(save->raw_record_arrays, edited.save.raw_record_arrays);
    EXPECT_EQ(save->map_data, edited.save.map_data);
    auto valid = vek_saves::validate_linkage(*save, map_info);
    EXPECT_TRUE(valid) << valid.error();
}

// The bit stream and flush byte the edited save is written with.
inline Bytes written_stream(const vek_saves::SaveFileFull& edited,
                            const vek_dungeon::DungeonMapInfo& map_info) {
    const auto save = vek_saves::SaveFile::parse(edited.to_bytes_from_fields(map_info, nullptr).value(),
                                                 edited.save.big_endian)
                          .value();
    return save.stored_stream();
}

// The message of a failed result; nothing for a success.
template <class R> std::optional<std::string> message_of(const R& result) {
    if (result) return std::nullopt;
    return result.error().message();
}

// An edit refused: how the save is prepared for it, the edit, its message.
struct Refusal {
    const char* name;
    std::function<void(vek_saves::SaveFileFull&)> prepare;
    std::function<std::optional<std::string>(vek_saves::SaveFileFull&, const vek_dungeon::DungeonMapInfo&)>
        edit;
    std::string want;
};

// Runs each edit on a prepared copy of the save: it fails with its message
// and leaves the decoded save as it was.
inline void expect_refusals(const Edited& e, std::span<const Refusal> refusals) {
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        vek_saves::SaveFileFull prepared = e.full;
        r.prepare(prepared);
        vek_saves::SaveFileFull full = prepared;
        EXPECT_EQ(r.edit(full, e.b.map_info), r.want);
        EXPECT_EQ(full.save, prepared.save);
        EXPECT_EQ(full.record_stream, prepared.record_stream);
    }
}

// The cloud postfix as (type, value) pairs.
using Postfix = std::vector<std::pair<std::uint8_t, std::uint16_t>>;

inline Postfix postfix_of(const vek_saves::SaveFileFull& full) {
    Postfix out;
    for (const auto& entry : full.record_stream.cloud_postfix)
        out.emplace_back(entry.rec_type, entry.value_10bit);
    return out;
}

} // namespace edit_test
