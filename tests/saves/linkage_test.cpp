// The object index of a save: the primitives that change its sections and
// validate_linkage with each of its messages.
#include <gtest/gtest.h>

#include <string>

#include "saves/linkage.h"
#include "stream_support.h"

namespace {

using namespace stream_test;
using vek_saves::OBJECT_NULL;

// Words in the given order, two bytes each.
Bytes words(std::initializer_list<std::uint16_t> values, bool big_endian) {
    // Each value is appended as a two-byte word in the chosen order, so one list of values gives
    // the bytes of either byte order.
    Bytes out;
    for (const std::uint16_t v : values)
        fx::put16(out, v, big_endian ? fx::Order::Big : fx::Order::Little);
    return out;
}

// Inserting shifts the later entries one word on. If the list ends in a 0xFFFF filler, that filler
// is dropped so the length stays; otherwise the list grows by one word. An index equal to the
// entry count appends.
TEST(LinkagePrimitives, ObjListInsertLetsATrailingFillerAbsorbTheNewEntry) {
    struct Case {
        const char* name;
        std::initializer_list<std::uint16_t> before;
        std::size_t index;
        std::uint16_t oid;
        std::initializer_list<std::uint16_t> after;
    };
    const Case cases[] = {
        {"filler absorbs", {0x1401, 0xFFFF, 0xFFFF}, 1, 0x0802, {0x1401, 0x0802, 0xFFFF}},
        {"no filler grows", {0x1401, 0x1402}, 0, 0x0802, {0x0802, 0x1401, 0x1402}},
        {"filler at the end", {0x1401, 0xFFFF}, 2, 0xFFFF, {0x1401, 0xFFFF}},
        {"empty list grows", {}, 0, 0x0802, {0x0802}},
        {"a lone filler absorbs", {0xFFFF}, 0, 0x0802, {0x0802}},
    };
    // Every case runs in both byte orders, since entries are two-byte words whose bytes swap.
    for (const bool big : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Bytes list = words(c.before, big);
            vek_saves::obj_list_insert(list, c.index, c.oid, big);
            EXPECT_EQ(list, words(c.after, big));
        }
    }
}

TEST(LinkagePrimitives, ObjListRemoveAndSetKeepTheListsLength) {
    Bytes list = words({0x1401, 0x0802, 0xFFFF}, false);
    // Removing shifts the later entries back and puts a 0xFFFF filler last: {0x1401, 0x0802,
    // 0xFFFF} without entry 1 is {0x1401, 0xFFFF, 0xFFFF}.
    vek_saves::obj_list_remove(list, 1);
    EXPECT_EQ(list, words({0x1401, 0xFFFF, 0xFFFF}, false));
    vek_saves::obj_list_remove(list, 0);
    EXPECT_EQ(list, words({0xFFFF, 0xFFFF, 0xFFFF}, false));

    Bytes set = words({0x1401, 0x0802}, true);
    vek_saves::set_obj_list_entry(set, 1, 0x2C05, true);
    EXPECT_EQ(set, words({0x1401, 0x2C05}, true));
    // Past the end, also with an odd trailing byte: nothing changes.
    set.push_back(0x77);
    const Bytes kept = set;
    // With five bytes, entry 2 would need bytes 4 and 5, so setting it leaves the list as it is.
    // Unlike insert and remove, set does not throw for an index past the end.
    vek_saves::set_obj_list_entry(set, 2, 0x2C05, true);
    vek_saves::set_obj_list_entry(set, static_cast<std::size_t>(-1), 0x2C05, true);
    EXPECT_EQ(set, kept);
}

TEST(LinkagePrimitives, ObjListIndicesOutsideTheListAreABrokenInvariant) {
    Bytes list = words({0x1401}, false);
    // Insert allows an index up to the entry count and remove only below it; beyond that both
    // throw and leave the list unchanged.
    EXPECT_THROW(vek_saves::obj_list_insert(list, 2, 0, false), vek::InternalFailure);
    EXPECT_THROW(vek_saves::obj_list_remove(list, 1), vek::InternalFailure);
    EXPECT_EQ(list, words({0x1401}, false));
}

// columns_adjust adds delta to every entry after `column` and leaves that entry and the earlier
// ones alone; results are clamped to 0..0xFFFF. In "raise later", entries 2 and 3 go from 1 and 3
// to 2 and 4.
TEST(LinkagePrimitives, ColumnsAdjustMovesTheLaterColumnsClamped) {
    struct Case {
        const char* name;
        std::initializer_list<std::uint16_t> before;
        std::size_t column;
        std::int32_t delta;
        std::initializer_list<std::uint16_t> after;
    };
    const Case cases[] = {
        {"raise later", {0, 1, 1, 3}, 1, 1, {0, 1, 2, 4}},
        {"lower to 0", {0, 0, 1}, 0, -1, {0, 0, 0}},
        {"raise past 0xFFFF", {0, 0xFFFF}, 0, 1, {0, 0xFFFF}},
        {"last column", {0, 2, 4}, 2, 5, {0, 2, 4}},
        {"column past the end", {0, 2}, static_cast<std::size_t>(-1), 5, {0, 2}},
    };
    for (const bool big : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Bytes links = words(c.before, big);
            vek_saves::columns_adjust(links, c.column, c.delta, big);
            EXPECT_EQ(links, words(c.after, big));
        }
    }
    // An odd trailing byte is not an entry.
    Bytes odd = {0x00, 0x00, 0x05};
    // The three bytes hold one word (column 0) and a lone byte; nothing follows column 0 as an
    // entry, so nothing changes.
    vek_saves::columns_adjust(odd, 0, 1, false);
    EXPECT_EQ(odd, (Bytes{0x00, 0x00, 0x05}));
}

TEST(LinkagePrimitives, AllocRawRecordCappedRefusesAFullArray) {
    Bytes array(1024 * 4);
    // The record count is the array size divided by the record size. At or above the cap, the call
    // refuses and reports the count, here 1024, leaving the array as it was.
    auto full = vek_saves::alloc_raw_record_capped(array, 4, 1024);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), 1024);
    EXPECT_EQ(array.size(), 1024u * 4);

    Bytes some(3 * 8 + 5, 0x11);
    // 29 bytes hold 3 whole records of 8, so the new record gets index 3 and its bytes are
    // appended after the five leftover bytes.
    auto added = vek_saves::alloc_raw_record_capped(some, 8, 1024);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, 3);
    // The partial record's bytes stay; the new record's eight zero bytes follow them.
    EXPECT_EQ(some.size(), 3u * 8 + 5 + 8);
    EXPECT_EQ(Bytes(some.end() - 8, some.end()), Bytes(8, 0));

    // 65536 records are a full array, not an empty one.
    Bytes huge(65536 * 4);
    auto wrapped = vek_saves::alloc_raw_record_capped(huge, 4, 1024);
    ASSERT_FALSE(wrapped);
    // 65536 records are reported as 0xFFFF, not as a count that wraps to 0.
    EXPECT_EQ(wrapped.error(), 0xFFFF);
    EXPECT_EQ(huge.size(), 65536u * 4);

    // A record size of 0 throws instead of dividing by it.
    EXPECT_THROW((void)vek_saves::alloc_raw_record_capped(some, 0, 1024), vek::InternalFailure);
}

TEST(LinkagePrimitives, RecordNextOidReadsAndWritesOnlyRecordsInsideTheirArrays) {
    for (const bool big : {false, true}) {
        vek_saves::RawRecordArrays arrays;
        arrays.arrays[5] = words({0x1111, 0x2222, 0x3333, 0x4444}, big);
        arrays.arrays[4] = Bytes(17);
        // Category 5 records here take two words, and the read gives a record's first word: record
        // 1 starts at word 2, 0x3333.
        EXPECT_EQ(vek_saves::read_record_next_oid(arrays, 5, 1, big), 0x3333);
        EXPECT_EQ(vek_saves::read_record_next_oid(arrays, 5, 2, big), std::nullopt);
        // 17 bytes of category 4 hold no record 1.
        EXPECT_EQ(vek_saves::read_record_next_oid(arrays, 4, 1, big), std::nullopt);
        EXPECT_EQ(vek_saves::read_record_next_oid(arrays, 12, 0, big), std::nullopt);
        EXPECT_EQ(vek_saves::read_record_next_oid(arrays, 16, 0, big), std::nullopt);
        EXPECT_EQ(vek_saves::read_record_next_oid(arrays, 5, 0xFFFF, big), std::nullopt);

        // Writing record 1 replaces word 2 only; a write outside an array returns false and leaves
        // all arrays as they were.
        EXPECT_TRUE(vek_saves::write_record_next_oid(arrays, 5, 1, 0xFFFE, big));
        EXPECT_EQ(arrays.arrays[5], words({0x1111, 0x2222, 0xFFFE, 0x4444}, big));
        const auto kept = arrays;
        EXPECT_FALSE(vek_saves::write_record_next_oid(arrays, 5, 2, 0, big));
        EXPECT_FALSE(vek_saves::write_record_next_oid(arrays, 13, 0, 0, big));
        EXPECT_EQ(arrays, kept);
    }
}

// ---- validate_linkage ---------------------------------------------------------

// A save whose one 3 x 2 map has objects on the given tiles (x * 2 + y),
// with the column words and object list the builder derives unless given.
struct LinkSave {
    fx::SaveBuilder builder = fx::SaveBuilder::for_release(fx::Release::DosRetail);
    vek_dungeon::DungeonMapInfo map_info;

    explicit LinkSave(fx::Release release, std::initializer_list<std::size_t> held) {
        builder = fx::SaveBuilder::for_release(release);
        // Each tile starts as 0x20; OR-ing in 0x10 marks the tile as holding objects, the bit
        // validate_linkage counts.
        std::vector<std::uint8_t> tiles(6, 0x20);
        for (const std::size_t t : held)
            tiles[t] |= 0x10;
        builder.dungeon.add(fx::make_map(3, 2, tiles));
        // Three weapons, indices 0 to 2, give the object lists below real ids to point at.
        for (std::uint16_t i = 0; i < 3; ++i)
            builder.dungeon.add(fx::weapon(0xFFFE, i));
        map_info = dungeon_map_info(builder.dungeon);
    }

    // check builds and parses the file and then validates it, returning "valid" or the error text,
    // so each case compares one string.
    std::string check() const {
        const Bytes file = builder.build();
        const auto save = parse(file, builder.release);
        auto r = vek_saves::validate_linkage(save, map_info);
        return r ? std::string("valid") : r.error();
    }
};

// An object id keeps its category at bit 10 and its index in the low bits: weapon0 is 0x1400,
// weapon1 0x1401.
constexpr std::uint16_t weapon0 = 5 << 10;
constexpr std::uint16_t weapon1 = 5 << 10 | 1;

// Only the real heads before the first filler are counted against the tiles that hold objects, so
// in "no objects, a filler first" the weapon behind the filler is not counted. In "null head", the
// counts agree (2 and 2), but column 1's start word 2 points tile (1, 0) at the OBJECT_NULL entry.
TEST(ValidateLinkage, EachViolationHasItsMessage) {
    struct Case {
        const char* name;
        std::initializer_list<std::size_t> held;
        std::optional<std::vector<std::uint16_t>> columns;
        std::vector<std::uint16_t> list;
        std::string want;
    };
    const Case cases[] = {
        {"sound", {1, 4}, {}, {weapon0, weapon1, OBJECT_NULL}, "valid"},
        {"no objects, a filler first", {}, {}, {OBJECT_NULL, weapon0}, "valid"},
        {"a head too few",
         {1, 4},
         {},
         {weapon0, OBJECT_NULL},
         "obj_list leading real-head count 1 != has_object tile count 2"},
        {"a head too many",
         {1},
         {},
         {weapon0, weapon1},
         "obj_list leading real-head count 2 != has_object tile count 1"},
        {"first column start",
         {1},
         std::vector<std::uint16_t>{1, 1, 1},
         {weapon0},
         "obj_link_arrays[0] = 1, expected 0"},
        {"falling column starts",
         {1},
         std::vector<std::uint16_t>{0, 3, 2},
         {weapon0},
         "obj_link_arrays not monotonic at index 2: 3 > 2"},
        {"head past the list",
         {4},
         std::vector<std::uint16_t>{0, 0, 1},
         {weapon0},
         "obj_list index 1 out of bounds for has_object tile (map 0, 2, 0)"},
        {"end marker head",
         {0, 5},
         {},
         {weapon0, 0xFFFE},
         "has_object tile (map 0, 2, 1) chain head is OBJECT_END_MARKER (0xFFFE)"},
        {"null head",
         {0, 2},
         std::vector<std::uint16_t>{0, 2, 2},
         {weapon0, weapon1, OBJECT_NULL},
         "has_object tile (map 0, 1, 0) chain head is OBJECT_NULL (0xFFFF)"},
    };
    for (const auto release : releases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            LinkSave s(release, c.held);
            // Leaving columns empty lets the builder derive the column start words from the held
            // tiles.
            s.builder.dungeon.columns = c.columns;
            s.builder.dungeon.object_list = c.list;
            EXPECT_EQ(s.check(), c.want);
        }
    }
}

TEST(ValidateLinkage, AColumnWithoutItsStartWordHasNoHeadIndex) {
    for (const auto release : releases) {
        LinkSave s(release, {4});
        s.builder.dungeon.object_list = std::vector<std::uint16_t>{weapon0};
        const Bytes file = s.builder.build();
        auto save = parse(file, release);
        // The link section keeps the word of column 0 only.
        save.obj_link_arrays.resize(2);
        // Tile 4 is (2, 0); its column has no start word left, so the head lookup fails before any
        // bounds check.
        EXPECT_EQ(vek_saves::validate_linkage(save, s.map_info).error(),
                  "chain_head_index returned None for has_object tile (map 0, 2, 0)");
        // A single byte is no entry: the column-start checks are skipped.
        save.obj_link_arrays = {0x05};
        EXPECT_EQ(vek_saves::validate_linkage(save, s.map_info).error(),
                  "chain_head_index returned None for has_object tile (map 0, 2, 0)");
    }
}

TEST(ValidateLinkage, TheSavesTilesCountNotTheDungeons) {
    for (const auto release : releases) {
        LinkSave s(release, {1});
        s.builder.dungeon.object_list = std::vector<std::uint16_t>{weapon0};
        const Bytes file = s.builder.build();
        auto save = parse(file, release);
        // The map information says tile 3 holds objects too; the save's own tiles do not.
        s.map_info[0].tiles[3] |= 0x10;
        EXPECT_TRUE(vek_saves::validate_linkage(save, s.map_info));
        // A save tile with objects that has no head.
        save.map_data[s.map_info[0].map_offset + 3] |= 0x10;
        EXPECT_EQ(vek_saves::validate_linkage(save, s.map_info).error(),
                  "obj_list leading real-head count 1 != has_object tile count 2");
    }
}

} // namespace

namespace {

TEST(ValidateLinkage, GeneratedSavesAreValid) {
    for (const auto release : releases) {
        for (std::uint32_t seed = 0; seed < 6; ++seed) {
            // For each release, six seeded sample saves are built, and each must pass the linkage
            // check with the map information built alongside it.
            const Built b = built(fx::sample_stream_save(release, seed).save);
            auto r = vek_saves::validate_linkage(b.save, b.map_info);
            EXPECT_TRUE(r) << r.error();
        }
    }
}

} // namespace
