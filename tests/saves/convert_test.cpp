// Converting decoded saves between the DOS and Macintosh retail releases:
// round trips, the content of a converted save read through the save
// exports, the champion layouts, the timer limits, maps that change height,
// and every refusal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>

#include "convert/convert.h"
#include "saves/convert/convert_save.h"
#include "saves/save_header.h"
#include "stream_support.h"

namespace {

using namespace stream_test;
namespace cv = vek_saves::convert;
using vek_saves::SaveFileFull;
using vek_saves::SaveVariant;

SaveVariant variant_of(fx::Release r) {
    return r == fx::Release::MacRetail ? SaveVariant::MacRetail : SaveVariant::DosRetail;
}
fx::Release other(fx::Release r) {
    return r == fx::Release::MacRetail ? fx::Release::DosRetail : fx::Release::MacRetail;
}

// A builder save's file as the game leaves it: the bit stream ends with the
// record stream (zero bits up to the end of its last byte, which is the
// flush byte), so that a save written again from its fields is the same file.
Bytes ending_with_record_stream(const fx::SaveBuilder& builder, std::size_t end_bit) {
    Bytes file = builder.build();
    const std::size_t stream_at = file.size() - 1 - parse(file, builder.release).bitstream.size();
    file.resize(stream_at + (end_bit + 7) / 8);
    if (end_bit % 8 != 0) file.back() = static_cast<std::uint8_t>(file.back() & (0xFF << (8 - end_bit % 8)));
    return file;
}

// The dungeon a save belongs to, parsed, and the archive of the save's
// object-class masks: what a conversion takes besides the save.
class Target {
public:
    Target(const fx::DungeonBuilder& dungeon, const fx::RecordStreamSpec& spec)
        : dungeon_bytes_(dungeon.build(fx::Order::Little)), archive_bytes_(archive_for(spec)),
          dungeon_(vek_dungeon::Dungeon::parse(dungeon_bytes_, vek_dungeon::ByteOrder::Little).value()),
          archive_(vek_graphics::Archive::parse(archive_bytes_).value()), map_info(dungeon_.map_info()),
          maps(dungeon_.maps), bodies(dungeon_.map_bodies) {}
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    SaveFileFull decode(const Bytes& file, bool big_endian) const {
        auto full = vek_saves::SaveFile::parse(file, big_endian).value().decode_full(map_info, &archive_);
        EXPECT_TRUE(full) << full.error().message();
        EXPECT_EQ(full->record_stream_state, vek_saves::RecordStreamState::Whole);
        return std::move(full).value();
    }
    cv::ConvertResult<Bytes> convert(const SaveFileFull& full, SaveVariant target, bool force = false) const {
        return cv::convert_save(full, target, map_info, maps, bodies, &archive_, force);
    }
    const vek_graphics::Archive* archive() const { return &archive_; }

private:
    Bytes dungeon_bytes_;
    Bytes archive_bytes_;
    vek_dungeon::Dungeon dungeon_;
    vek_graphics::Archive archive_;

public:
    vek_dungeon::DungeonMapInfo map_info;
    std::vector<vek_dungeon::Map> maps;
    std::vector<vek_dungeon::MapBody> bodies;
};

// The save's "vek-save" document without what differs between the two
// releases by nature: the variant and the champions' raw layouts.
nlohmann::json release_free_document(const Bytes& file) {
    auto text = vek_convert::save_info_json(file);
    EXPECT_TRUE(text) << text.error().message();
    nlohmann::json doc = nlohmann::json::parse(text.value());
    doc.erase("variant");
    for (auto& champion : doc["gameplay"]["champions"])
        champion.erase("raw");
    return doc;
}

// Two records hold the same object when their bodies read as the same
// fields, each in its save's byte order.
void expect_same_object(const vek_saves::CheckcodeRecord& a, bool a_big, const vek_saves::CheckcodeRecord& b,
                        bool b_big) {
    EXPECT_EQ(a.rec_type, b.rec_type);
    EXPECT_EQ(a.decode_object(a_big), b.decode_object(b_big));
    if (!a.decode_object(a_big)) {
        EXPECT_EQ(a.data, b.data);
    }
    vek_saves::CheckcodeRecord a_rest = a, b_rest = b;
    a_rest.data.clear(), b_rest.data.clear(), a_rest.sub_records.clear(), b_rest.sub_records.clear();
    EXPECT_EQ(a_rest, b_rest);
    ASSERT_EQ(a.sub_records.size(), b.sub_records.size());
    for (std::size_t i = 0; i < a.sub_records.size(); ++i)
        expect_same_object(a.sub_records[i], a_big, b.sub_records[i], b_big);
}

// Every object of the two saves, in their sections and in their record
// streams, reads as the same fields.
void expect_same_objects(const SaveFileFull& a, const SaveFileFull& b) {
    const bool ab = a.save.big_endian, bb = b.save.big_endian;
    for (std::uint8_t c = 0; c < 16; ++c) {
        const auto size = vek_saves::record_size(c);
        const Bytes& x = a.save.raw_record_arrays.arrays[c];
        const Bytes& y = b.save.raw_record_arrays.arrays[c];
        ASSERT_EQ(x.size(), y.size()) << int{c};
        for (std::size_t at = 0; size != 0 && at + size <= x.size(); at += size)
            EXPECT_EQ(vek_saves::object_from_bytes(c, std::span(x).subspan(at, size), ab),
                      vek_saves::object_from_bytes(c, std::span(y).subspan(at, size), bb));
    }
    EXPECT_EQ(a.save.inscriptions(), b.save.inscriptions());
    const auto& s = a.record_stream;
    const auto& t = b.record_stream;
    ASSERT_EQ(s.champion_inventory.size(), t.champion_inventory.size());
    for (std::size_t c = 0; c < s.champion_inventory.size(); ++c) {
        ASSERT_EQ(s.champion_inventory[c].size(), t.champion_inventory[c].size());
        for (std::size_t i = 0; i < s.champion_inventory[c].size(); ++i) {
            ASSERT_EQ(s.champion_inventory[c][i].has_value(), t.champion_inventory[c][i].has_value());
            if (s.champion_inventory[c][i])
                expect_same_object(*s.champion_inventory[c][i], ab, *t.champion_inventory[c][i], bb);
        }
    }
    ASSERT_EQ(s.cursor_item.has_value(), t.cursor_item.has_value());
    if (s.cursor_item) expect_same_object(*s.cursor_item, ab, *t.cursor_item, bb);
    ASSERT_EQ(s.tile_chains.size(), t.tile_chains.size());
    for (std::size_t i = 0; i < s.tile_chains.size(); ++i) {
        const auto& x = s.tile_chains[i].appended_records.records;
        const auto& y = t.tile_chains[i].appended_records.records;
        ASSERT_EQ(x.size(), y.size()) << "tile entry " << i;
        for (std::size_t r = 0; r < x.size(); ++r)
            expect_same_object(x[r], ab, y[r], bb);
        const auto& fx_ = s.tile_chains[i].existing_chain_reads;
        const auto& fy = t.tile_chains[i].existing_chain_reads;
        ASSERT_EQ(fx_.size(), fy.size()) << "tile entry " << i;
        for (std::size_t r = 0; r < fx_.size(); ++r) {
            EXPECT_EQ(vek_saves::object_from_bytes(fx_[r].rec_type, fx_[r].body, ab),
                      vek_saves::object_from_bytes(fy[r].rec_type, fy[r].body, bb));
            EXPECT_EQ(fx_[r].actuator_extra, fy[r].actuator_extra);
        }
    }
    ASSERT_EQ(s.timer_actuator_links.size(), t.timer_actuator_links.size());
    for (std::size_t i = 0; i < s.timer_actuator_links.size(); ++i) {
        const auto& x = s.timer_actuator_links[i].chain.records;
        const auto& y = t.timer_actuator_links[i].chain.records;
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t r = 0; r < x.size(); ++r)
            expect_same_object(x[r], ab, y[r], bb);
    }
    EXPECT_EQ(s.cloud_postfix, t.cloud_postfix);
}

// Each release's generated saves, converted to the other release and back,
// come back byte for byte; the save in between reads through the exports
// as the same save of the other release, its objects and its column, object
// list and text words the same.
TEST(ConvertSave, ASaveConvertedToTheOtherReleaseAndBackIsTheSameFile) {
    for (const fx::Release release : {fx::Release::DosRetail, fx::Release::MacRetail}) {
        for (std::uint32_t seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(::testing::Message() << "release " << int(release) << " seed " << seed);
            fx::StreamSave s = fx::sample_stream_save(release, seed);
            s.save.unknown_38 = 0;
            s.save.dungeon.text_words = {0x0102, 0xA0B0, static_cast<std::uint16_t>(0x7F00 + seed)};
            const Bytes original = ending_with_record_stream(s.save, s.read.end_bit);
            const Target target(s.save.dungeon, s.spec);
            const SaveFileFull full = target.decode(original, big(release));

            auto converted = target.convert(full, variant_of(other(release)));
            ASSERT_TRUE(converted) << converted.error().message();
            EXPECT_EQ(vek_saves::detect_variant(*converted), variant_of(other(release)));
            EXPECT_EQ(release_free_document(*converted), release_free_document(original));
            const SaveFileFull between = target.decode(*converted, big(other(release)));
            expect_same_objects(full, between);
            const bool between_big = big(other(release));
            EXPECT_EQ(words_of(between.save.obj_link_arrays, between_big), s.save.dungeon.column_words());
            EXPECT_EQ(words_of(between.save.obj_list, between_big), s.save.dungeon.object_list_words());
            EXPECT_EQ(words_of(between.save.text_data, between_big), s.save.dungeon.text_words);

            auto back = target.convert(between, variant_of(release));
            ASSERT_TRUE(back) << back.error().message();
            EXPECT_EQ(*back, original);
        }
    }
}

// The stored bits behind the record stream are the source's: a converted
// save ends with its own record stream, whatever followed the source's.
TEST(ConvertSave, TheBitsBehindTheRecordStreamAreNotCarriedOver) {
    for (const fx::Release release : {fx::Release::DosRetail, fx::Release::MacRetail}) {
        SCOPED_TRACE(::testing::Message() << "release " << int(release));
        fx::StreamSave s = fx::sample_stream_save(release, 2);
        s.spec.after = {0xDE, 0xAD, 0xBE, 0xEF, 0x5A};
        s.read = fx::write_record_stream(s.save, s.spec);
        const Target target(s.save.dungeon, s.spec);
        const SaveFileFull with_tail = target.decode(s.save.build(), big(release));
        const SaveFileFull without =
            target.decode(ending_with_record_stream(s.save, s.read.end_bit), big(release));
        ASSERT_GT(with_tail.save.bitstream.size(), without.save.bitstream.size());
        for (const SaveVariant to : {SaveVariant::DosRetail, SaveVariant::MacRetail})
            EXPECT_EQ(target.convert(with_tail, to).value(), target.convert(without, to).value());
    }
}

TEST(ConvertSave, ADosSaveTakesTheHeaderValueOfTheMacintoshRelease) {
    fx::StreamSave s = fx::sample_stream_save(fx::Release::DosRetail, 3);
    s.save.unknown_38 = 0x1234;
    const Target target(s.save.dungeon, s.spec);
    const SaveFileFull full = target.decode(ending_with_record_stream(s.save, s.read.end_bit), false);
    const Bytes mac = target.convert(full, SaveVariant::MacRetail).value();
    EXPECT_EQ(vek_saves::detect_variant(mac), SaveVariant::MacRetail);
    EXPECT_EQ(vek_saves::SaveHeader::parse(mac, true).value().unknown_38, 0);
    // The DOS release keeps the value it had.
    const Bytes dos = target.convert(full, SaveVariant::DosRetail).value();
    EXPECT_EQ(vek_saves::SaveHeader::parse(dos, false).value().unknown_38, 0x1234);
}

TEST(ConvertSave, ChampionBytesMoveBetweenTheLayouts) {
    using Raw = std::array<std::uint8_t, 263>;
    Raw mac{};
    for (std::size_t i = 0; i < mac.size(); ++i)
        mac[i] = static_cast<std::uint8_t>(i + 1);
    const Raw dos = cv::rebuild_champion(mac, true);
    struct Moved {
        std::size_t dos_at;
        std::vector<std::uint8_t> bytes;
    };
    const Moved moved[] = {
        {0, {1, 2, 3, 4}},      // the names, in order
        {47, {48, 0, 0}},       // the last named byte, then two bytes no row fills
        {50, {50, 49}},         // the word at Macintosh 48
        {54, {54, 53}},         // cur_hp: Macintosh 52-53, swapped
        {66, {65, 66}},         // two single bytes
        {70, {70, 69, 0, 0}},   // water, then two bytes no row fills
        {74, {73, 74}},         // Macintosh 72 on, in order
        {95, {98, 97, 96, 95}}, // the first 4-byte value, reversed
        {171, {174, 173, 172, 171, 0}},
        {256, {0, 177, 178, 0}},
    };
    for (const auto& m : moved) {
        for (std::size_t k = 0; k < m.bytes.size(); ++k)
            EXPECT_EQ(dos[m.dos_at + k], m.bytes[k]) << "DOS byte " << m.dos_at + k;
    }
    // Back to the Macintosh layout: the covered bytes return, the rest are 0.
    const Raw again = cv::rebuild_champion(dos, false);
    EXPECT_EQ(again[52], 53);
    EXPECT_EQ(again[93], 0);
    EXPECT_EQ(again[176], 177);
    EXPECT_EQ(again[178], 0);
}

// Through a whole conversion: every named statistic of every champion of a
// Macintosh save reads the same at its DOS place.
TEST(ConvertSave, AMacintoshSavesChampionStatisticsLandAtTheirDosPlaces) {
    const fx::StreamSave s = fx::sample_stream_save(fx::Release::MacRetail, 4);
    const Target target(s.save.dungeon, s.spec);
    const SaveFileFull mac = target.decode(s.save.build(), true);
    ASSERT_EQ(mac.gameplay.champions.size(), 4u);
    const SaveFileFull dos = target.decode(target.convert(mac, SaveVariant::DosRetail).value(), false);
    namespace h = vek_saves::hero;
    const std::size_t h::StatPlaces::*stats[] = {
        &h::StatPlaces::heroflag,    &h::StatPlaces::cur_hp,      &h::StatPlaces::max_hp,
        &h::StatPlaces::cur_stamina, &h::StatPlaces::max_stamina, &h::StatPlaces::cur_mp,
        &h::StatPlaces::max_mp,      &h::StatPlaces::food,        &h::StatPlaces::water};
    for (std::size_t c = 0; c < 4; ++c) {
        const auto& from = mac.gameplay.champions[c];
        const auto& to = dos.gameplay.champions[c];
        EXPECT_FALSE(to.big_endian);
        EXPECT_TRUE(std::ranges::equal(from.name1(), to.name1()));
        EXPECT_TRUE(std::ranges::equal(from.name2(), to.name2()));
        for (const auto stat : stats)
            EXPECT_EQ(to.word_at(h::dos_places.*stat), from.word_at(h::mac_places.*stat));
    }
}

// A decoded save whose timer list holds `count` timers: the sample's, then
// timers of a type without an actuator link.
SaveFileFull with_timers(SaveFileFull full, std::size_t count) {
    vek_saves::Timer plain;
    plain.big_endian = full.save.big_endian;
    plain.w_00 = 0xA55A;
    plain.ttype = 3;
    plain.actor = 0x7E;
    plain.val_a_lo = 0xC3;
    full.gameplay.timers.resize(count, plain);
    full.gameplay.savegamebuffer.timer_count_raw = static_cast<std::uint16_t>(count & 0x1FF);
    return full;
}

// The DOS engine takes 16 timers; from 17 a conversion to it is refused
// unless forced, and a forced one holds the count its save can store, the
// list cut to match; a Macintosh save holds at most 511.
TEST(ConvertSave, TimerCountsAreHeldToWhatTheTargetTakes) {
    const fx::StreamSave s = fx::sample_stream_save(fx::Release::MacRetail, 3);
    const Target target(s.save.dungeon, s.spec);
    const SaveFileFull mac = target.decode(s.save.build(), true);
    ASSERT_EQ(mac.record_stream.timer_actuator_links.size() > 0, true);
    const std::string too_many_tail =
        " active timers; the DOS retail engine's timer table holds only 50 and timer-dense areas (e.g. the "
        "Ruzizadur void-gate endgame) overflow it at runtime (SYSTEM ERROR 45). Pass --force to convert "
        "anyway.";
    struct Case {
        std::size_t timers;
        SaveVariant to;
        bool force;
        std::string error;
        std::size_t kept;
    };
    const Case cases[] = {
        {16, SaveVariant::DosRetail, false, "", 16},
        {17, SaveVariant::DosRetail, false, "save has 17" + too_many_tail, 0},
        {255, SaveVariant::DosRetail, false, "save has 255" + too_many_tail, 0},
        {256, SaveVariant::DosRetail, false,
         "Mac timer count 256 exceeds the DOS 8-bit field; pass --force to clamp", 0},
        {300, SaveVariant::DosRetail, false,
         "Mac timer count 300 exceeds the DOS 8-bit field; pass --force to clamp", 0},
        {40, SaveVariant::DosRetail, true, "", 40},
        {300, SaveVariant::DosRetail, true, "", 255},
        {300, SaveVariant::MacRetail, false, "", 300},
        {600, SaveVariant::MacRetail, false, "", 511},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.timers << " timers, force " << c.force);
        const SaveFileFull source = with_timers(mac, c.timers);
        auto got = target.convert(source, c.to, c.force);
        if (!c.error.empty()) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(got) << got.error().message();
        const SaveFileFull out = target.decode(*got, vek_saves::is_big_endian(c.to));
        EXPECT_EQ(out.gameplay.savegamebuffer.timer_count_raw, c.kept);
        EXPECT_EQ(out.gameplay.timers.size(), c.kept);
        EXPECT_EQ(out.record_stream.timer_actuator_links.size(),
                  mac.record_stream.timer_actuator_links.size());
        // The record stream follows the timers kept.
        expect_same_objects(mac, out);
    }
}

TEST(ConvertSave, BetaSavesAndTheBetaTargetAreRefused) {
    const fx::StreamSave beta = fx::sample_stream_save(fx::Release::DosBeta, 2);
    const Target beta_target(beta.save.dungeon, beta.spec);
    const SaveFileFull beta_full = beta_target.decode(beta.save.build(), false);
    for (const SaveVariant to : {SaveVariant::DosRetail, SaveVariant::MacRetail, SaveVariant::DosBetaV09})
        EXPECT_EQ(beta_target.convert(beta_full, to).error().message(),
                  "source is a DOS Beta v0.9 save; converting Beta saves is not supported");

    const fx::StreamSave dos = fx::sample_stream_save(fx::Release::DosRetail, 2);
    const Target target(dos.save.dungeon, dos.spec);
    EXPECT_EQ(
        target.convert(target.decode(dos.save.build(), false), SaveVariant::DosBetaV09).error().message(),
        "only Mac-US <-> DOS-EN retail is supported");
}

// The object links, the object list and the records are laid out by the
// maps' widths: a target with other widths or another number of maps is
// refused rather than given bytes laid out for the save's maps.
TEST(ConvertSave, ATargetWithOtherMapWidthsOrCountIsRefused) {
    const fx::StreamSave s = fx::sample_stream_save(fx::Release::DosRetail, 1);
    const Target target(s.save.dungeon, s.spec);
    const SaveFileFull full = target.decode(s.save.build(), false);
    ASSERT_EQ(target.maps.size(), 3u);
    const std::size_t w1 = target.map_info[1].width;

    auto fewer_infos = target.map_info;
    fewer_infos.pop_back();
    auto more_maps = target.maps;
    more_maps.push_back(target.maps[0]);
    auto wider_info = target.map_info;
    wider_info[1].width = static_cast<std::uint16_t>(w1 + 1);
    auto narrower_map = target.maps;
    narrower_map[1].map_size_word = static_cast<std::uint16_t>(narrower_map[1].map_size_word - (1u << 6));
    struct Case {
        const vek_dungeon::DungeonMapInfo& map_info;
        const std::vector<vek_dungeon::Map>& maps;
        std::string error;
    };
    const std::string widths =
        " in the target dungeon; converting to a map of another width is not supported";
    const std::string counts = "; converting to a dungeon with another number of maps is not supported";
    const Case cases[] = {
        {fewer_infos, target.maps, "save has 3 maps but the target dungeon has 2" + counts},
        {target.map_info, more_maps, "save has 3 maps but the target dungeon has 4" + counts},
        {wider_info, target.maps,
         fmt::format("map 1 is {} columns wide in the save but {}", w1, w1 + 1) + widths},
        {target.map_info, narrower_map,
         fmt::format("map 1 is {} columns wide in the save but {}", w1, w1 - 1) + widths},
    };
    for (const auto& c : cases) {
        for (const SaveVariant to : {SaveVariant::DosRetail, SaveVariant::MacRetail}) {
            auto got = cv::convert_save(full, to, c.map_info, c.maps, target.bodies, target.archive(), false);
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), c.error);
        }
    }
}

// The objects of a stream that was not decoded stay coded in the stored
// bits: a conversion to the other byte order cannot carry them; one to the
// same byte order copies them as they are.
TEST(ConvertSave, AStreamThatWasNotDecodedCannotChangeByteOrder) {
    const fx::StreamSave s = fx::sample_stream_save(fx::Release::DosRetail, 5);
    const Target target(s.save.dungeon, s.spec);
    const Bytes file = ending_with_record_stream(s.save, s.read.end_bit);
    SaveFileFull full = target.decode(file, false);
    full.record_stream_state = vek_saves::RecordStreamState::NotDecoded;
    full.record_stream.tile_chains.clear();
    EXPECT_EQ(target.convert(full, SaveVariant::MacRetail).error().message(),
              "source's record stream is not decoded in full; its objects cannot follow a change of byte "
              "order, map height or timer count");
    EXPECT_EQ(target.convert(full, SaveVariant::DosRetail).value(), file);

    // One decoded only in part is refused by the re-encoder, behind the conversion's prefix.
    Bytes cut = file;
    cut.resize(cut.size() - 6);
    auto partial = parse(cut, fx::Release::DosRetail).decode_full(target.map_info, nullptr).value();
    ASSERT_EQ(partial.record_stream_state, vek_saves::RecordStreamState::Partial);
    const std::string message = target.convert(partial, SaveVariant::MacRetail).error().message();
    EXPECT_EQ(message.rfind("decode during transcode: re-encode: cannot encode `record_stream`: it was only "
                            "partly decoded",
                            0),
              0u)
        << message;
}

// A save decoded only as far as its gameplay sections, as the gameplay road
// holds it: its record stream stays in the stored bits behind the head.
SaveFileFull gameplay_only(const Bytes& file, bool big_endian) {
    SaveFileFull full;
    full.save = vek_saves::SaveFile::parse(file, big_endian).value();
    full.gameplay = full.save.decode_gameplay_sections().value();
    full.dungeon_header = full.save.dungeon_header;
    full.header = full.save.header;
    return full;
}

// The tiles of a two-map dungeon: the first map 4 wide, with a door on
// (1, 1) in the save; the second 2 wide, with a tile of type 2 and one of
// type 6 on row 1. `added` fills the rows from 3 on, as the target's tiles do.
std::vector<std::uint8_t> two_map_tiles(std::size_t map, std::size_t height, bool door,
                                        std::uint8_t (*added)(std::size_t y)) {
    const std::size_t width = map == 0 ? 4 : 2;
    std::vector<std::uint8_t> tiles(width * height, 0x20);
    for (std::size_t x = 0; x < width; ++x) {
        for (std::size_t y = 0; y < height; ++y) {
            std::uint8_t& t = tiles[x * height + y];
            if (map == 1 && y == 1) t = x == 0 ? 0x40 : 0xC0;
            if (y >= 3 && added != nullptr) t = added(y);
        }
    }
    if (door) tiles[1 * height + 1] = 0x80;
    return tiles;
}

// The two maps of the save and of the target, with lists behind their tiles
// and filler before the second, so that bytes lie between and after them.
fx::DungeonBuilder two_maps(std::size_t first_height, std::size_t second_height, bool door,
                            std::uint8_t (*added)(std::size_t y)) {
    fx::DungeonBuilder d;
    d.add(fx::make_map(4, first_height, two_map_tiles(0, first_height, door, added), 0)
              .with_lists({1, 2}, {3}, {}, {4}));
    fx::BuiltMap second = fx::make_map(2, second_height, two_map_tiles(1, second_height, false, added), 1);
    second.with_lists({5}, {}, {6, 7}, {});
    second.gap_before = 2;
    d.add(std::move(second));
    return d;
}

// A two-map save whose first map is 4 wide and `height` tall and whose
// second is 2 wide and `second_height` tall, with a door and its appended
// objects on tile (1, 1) of the first.
fx::StreamSave two_map_save(std::size_t height, std::size_t second_height = 3) {
    fx::StreamSave s{fx::SaveBuilder::for_release(fx::Release::DosRetail), {}, {}};
    s.save.dungeon = two_maps(height, second_height, true, nullptr);
    fx::StreamTile door;
    door.map = 0;
    door.x = 1;
    door.y = 1;
    door.floor_bits = 5;
    door.stored = {fx::door(0, 0x1234)};
    fx::CodedObject weapon;
    weapon.type = 5;
    weapon.record = fx::record_bytes(5, 9, fx::Release::DosRetail);
    door.appended = {weapon};
    s.spec.tiles = {door};
    s.read = fx::write_record_stream(s.save, s.spec);
    return s;
}

// The tile of the target's row y from 3 on: a door on row 3, a teleporter
// below, both with the object flag set; both types code floor bits.
std::uint8_t target_row_tile(std::size_t y) { return y == 3 ? 0x93 : 0xB4; }

// The target dungeon: the same two maps, the first `height` and the second
// `second_height` tall, their rows from 3 on target_row_tile.
fx::DungeonBuilder two_map_target(std::size_t height, std::size_t second_height = 3) {
    return two_maps(height, second_height, false, target_row_tile);
}

// A map whose height changes keeps each column's first rows, tiles and
// chains; rows it gains take the target's tiles without their object flag
// (or 0 without a target body) and empty chains, with floor bits 0 where
// their tile codes some; rows it loses are dropped.
// The bytes between and after the maps' tiles stay, and a map that keeps
// its size keeps its tiles and chains.
TEST(ConvertSave, AMapThatChangesHeightKeepsItsColumnsRows) {
    struct Case {
        std::array<std::size_t, 2> from;
        std::array<std::size_t, 2> to;
        bool with_bodies;
    };
    const Case cases[] = {
        {{3, 3}, {5, 3}, true}, {{3, 3}, {5, 3}, false}, {{5, 3}, {3, 3}, true},
        {{3, 3}, {3, 5}, true}, {{3, 5}, {3, 2}, true},  {{5, 2}, {3, 4}, false},
    };
    const std::size_t widths[] = {4, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rows " << c.from[0] << ", " << c.from[1] << " to " << c.to[0]
                                          << ", " << c.to[1] << ", bodies " << c.with_bodies);
        const fx::StreamSave s = two_map_save(c.from[0], c.from[1]);
        std::vector<std::uint16_t> offsets;
        s.save.dungeon.tile_block(&offsets);
        ASSERT_EQ(offsets.size(), 2u);
        const Target source(s.save.dungeon, s.spec);
        const Bytes file = ending_with_record_stream(s.save, s.read.end_bit);
        const SaveFileFull full = source.decode(file, false);
        const Target target(two_map_target(c.to[0], c.to[1]), s.spec);
        const std::vector<vek_dungeon::MapBody> no_bodies;

        // The source's bytes outside the tiles in place, each map's columns
        // cut or lengthened to the target's height.
        Bytes want;
        const Bytes& old = full.save.map_data;
        std::size_t kept_from = 0;
        for (std::size_t m = 0; m < 2; ++m) {
            want.insert(want.end(), old.begin() + static_cast<std::ptrdiff_t>(kept_from),
                        old.begin() + offsets[m]);
            for (std::size_t x = 0; x < widths[m]; ++x) {
                for (std::size_t y = 0; y < c.to[m]; ++y) {
                    if (y < c.from[m])
                        want.push_back(old[offsets[m] + x * c.from[m] + y]);
                    else
                        want.push_back(c.with_bodies ? static_cast<std::uint8_t>(target_row_tile(y) & ~0x10)
                                                     : 0);
                }
            }
            kept_from = offsets[m] + widths[m] * c.from[m];
        }
        want.insert(want.end(), old.begin() + static_cast<std::ptrdiff_t>(kept_from), old.end());

        for (const SaveVariant to : {SaveVariant::DosRetail, SaveVariant::MacRetail}) {
            auto got = cv::convert_save(full, to, target.map_info, target.maps,
                                        c.with_bodies ? target.bodies : no_bodies, target.archive(), false);
            ASSERT_TRUE(got) << got.error().message();
            const SaveFileFull out = target.decode(*got, vek_saves::is_big_endian(to));
            EXPECT_EQ(out.save.map_data, want);

            const auto& before = full.record_stream.tile_chains;
            const auto& after = out.record_stream.tile_chains;
            ASSERT_EQ(after.size(), 4 * c.to[0] + 2 * c.to[1]);
            std::size_t at = 0, was = 0;
            for (std::size_t m = 0; m < 2; ++m) {
                for (std::size_t x = 0; x < widths[m]; ++x) {
                    for (std::size_t y = 0; y < c.to[m]; ++y) {
                        const auto& chain = after[at + x * c.to[m] + y];
                        EXPECT_EQ(chain.map_index, m);
                        EXPECT_EQ(chain.tile_x, x);
                        EXPECT_EQ(chain.tile_y, y);
                        if (y >= c.from[m]) {
                            EXPECT_EQ(chain.floor_bits,
                                      c.with_bodies ? std::optional<std::uint8_t>(0) : std::nullopt);
                            EXPECT_TRUE(chain.should_read_chain);
                            EXPECT_TRUE(chain.existing_chain_reads.empty());
                            EXPECT_TRUE(chain.appended_records.records.empty());
                        } else if (to == SaveVariant::DosRetail) {
                            EXPECT_EQ(chain, before[was + x * c.from[m] + y]);
                        }
                    }
                }
                at += widths[m] * c.to[m];
                was += widths[m] * c.from[m];
            }
        }
    }
}

// The stored bits of a stream that was not decoded are copied from where
// the new head ends: they cannot follow a head shortened by a cut timer list
// (they would start inside the timers cut off) nor tiles laid out for other
// heights, in either byte order.
TEST(ConvertSave, AStreamThatWasNotDecodedCannotFollowACutTimerListOrOtherHeights) {
    fx::SaveBuilder many_timers = fx::sample_save(fx::Release::DosRetail, 2);
    fx::BuiltTimer timer;
    timer.w_00 = 0x5A5A;
    timer.ttype = 3;
    timer.val_a = 0x1234;
    many_timers.timers.resize(300, timer);
    many_timers.sync_counts();
    const Target same_maps(many_timers.dungeon, {});
    const fx::StreamSave short_map = two_map_save(3);
    const Target taller_map(two_map_target(5), short_map.spec);
    struct Case {
        const char* what;
        Bytes file;
        const Target& target;
    };
    const Case cases[] = {
        {"300 timers, forced", many_timers.build(), same_maps},
        {"a map 3 rows tall becomes 5", short_map.save.build(), taller_map},
    };
    for (const Case& c : cases) {
        const SaveFileFull full = gameplay_only(c.file, false);
        for (const SaveVariant to : {SaveVariant::DosRetail, SaveVariant::MacRetail}) {
            auto got = c.target.convert(full, to, true);
            ASSERT_FALSE(got) << c.what << " to " << int(to);
            EXPECT_EQ(got.error().message(),
                      "source's record stream is not decoded in full; its objects cannot follow a change of "
                      "byte order, map height or timer count");
        }
    }
    // Without a cut the stored bits keep their place behind the head.
    many_timers.timers.resize(200);
    many_timers.sync_counts();
    const Bytes file = many_timers.build();
    EXPECT_EQ(same_maps.convert(gameplay_only(file, false), SaveVariant::DosRetail, true).value(), file);
}

// A converted save whose sections no longer fit the sizes its dungeon header
// holds does not read back as written, and is refused.
TEST(ConvertSave, AConvertedSaveThatDoesNotReadBackIsRefused) {
    fx::SaveBuilder save = fx::SaveBuilder::for_release(fx::Release::DosRetail);
    for (std::uint8_t i = 0; i < 70; ++i)
        save.dungeon.add(fx::make_map(32, 16, {}, i % 64));
    fx::write_record_stream(save, {});
    const Built b = built(save);
    const SaveFileFull full = b.save.decode_full(b.map_info, nullptr).value();

    // The same maps 32 tall: 71680 bytes of tiles, which a 16-bit size cannot hold.
    vek_dungeon::DungeonMapInfo map_info;
    std::vector<vek_dungeon::Map> maps;
    for (std::size_t i = 0; i < 70; ++i) {
        const auto offset = static_cast<std::uint16_t>(i * 1024);
        map_info.push_back({Bytes(1024, 0x20), 32, 32, offset});
        vek_dungeon::Map map;
        map.map_offset = offset;
        map.map_size_word = static_cast<std::uint16_t>(31u << 11 | 31u << 6 | i % 64);
        maps.push_back(map);
    }
    auto got = cv::convert_save(full, SaveVariant::DosRetail, map_info, maps, {}, nullptr, false);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "decode during transcode: re-encode: cannot encode `map_data`: 71680 bytes, but the written "
              "save reads back 6144: the dungeon header cannot count them");
}

// A converted save whose object index no longer agrees with its tiles is
// refused with the violation found.
TEST(ConvertSave, AConvertedSaveWithABrokenObjectIndexIsRefused) {
    const fx::StreamSave s = two_map_save(3);
    const Target target(s.save.dungeon, s.spec);
    SaveFileFull full = target.decode(ending_with_record_stream(s.save, s.read.end_bit), false);
    // The door tile's chain head ends the chain at once.
    ASSERT_GE(full.save.obj_list.size(), 2u);
    full.save.obj_list[0] = 0xFE;
    full.save.obj_list[1] = 0xFF;
    full.record_stream.tile_chains[1 * 3 + 1].existing_chain_reads.clear();
    for (const SaveVariant to : {SaveVariant::DosRetail, SaveVariant::MacRetail})
        EXPECT_EQ(target.convert(full, to).error().message(),
                  "converted save fails the linkage check: has_object tile (map 0, 1, 1) chain head is "
                  "OBJECT_END_MARKER (0xFFFE)");
}

// Saves with flipped bits (in their sections and their bit streams) are
// converted or refused, never anything else.
TEST(ConvertSave, DamagedSavesAreConvertedOrRefused) {
    const fx::StreamSave s = fx::sample_stream_save(fx::Release::DosRetail, 3);
    const Target target(s.save.dungeon, s.spec);
    const Bytes file = ending_with_record_stream(s.save, s.read.end_bit);
    std::size_t converted = 0;
    for (std::size_t i = 0; i < 400; ++i) {
        Bytes damaged = file;
        const std::size_t at = vek_saves::SaveFile::headers_size + (i * 7919) % (file.size() - 86);
        damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ (1u << (i % 8)));
        auto parsed = vek_saves::SaveFile::parse(damaged, false);
        if (!parsed) continue;
        auto full = parsed->decode_full(target.map_info, target.archive());
        if (!full) continue;
        for (const SaveVariant to : {SaveVariant::DosRetail, SaveVariant::MacRetail}) {
            auto got = target.convert(*full, to, true);
            converted += got ? 1 : 0;
        }
    }
    EXPECT_GT(converted, 0u);
}

} // namespace
