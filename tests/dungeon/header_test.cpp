/*
 * Tests the byte-order helpers, the 16-bit word codec, the 44-byte FileHeader and the dungeon
 * error texts. FileHeader::parse reads its fields in a fixed order and names the first field it
 * cannot fill. to_bytes writes the same layout in either order, swapping only the 16-bit fields.
 * is_plausible bounds the map count and the record total, and each Error factory is checked for
 * its kind and message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/error.h"
#include "dungeon/header.h"
#include "support/dungeon_builder.h"

namespace {

using vek_dungeon::ByteOrder;
using vek_dungeon::FileHeader;
using Bytes = std::vector<std::uint8_t>;

std::string eof_in(const std::string& field, const std::string& record) {
    return "failed to fill whole buffer\nWhile parsing field '" + field + "' in " + record;
}

TEST(ByteOrder, DisplayTextsAndRecordOrder) {
    EXPECT_EQ(vek_dungeon::to_string(ByteOrder::Little), "LE");
    EXPECT_EQ(vek_dungeon::to_string(ByteOrder::Big), "BE");
    // The two enumerations number their values differently.
    EXPECT_EQ(vek_dungeon::to_endian(ByteOrder::Little), vek_binio::Endian::Little);
    EXPECT_EQ(vek_dungeon::to_endian(ByteOrder::Big), vek_binio::Endian::Big);
    // A true flag means big-endian.
    EXPECT_EQ(vek_dungeon::byte_order_from_big_endian(true), ByteOrder::Big);
}

TEST(WordCodec, EncodesAndDecodesInEitherOrder) {
    const std::vector<std::uint16_t> one = {0x1234};
    EXPECT_EQ(vek_dungeon::encode_u16_words(one, ByteOrder::Little), (Bytes{0x34, 0x12}));
    EXPECT_EQ(vek_dungeon::encode_u16_words(one, ByteOrder::Big), (Bytes{0x12, 0x34}));

    const Bytes odd = {0x01, 0x02, 0x03};
    // Three bytes yield one word, since the odd last byte is dropped; in Big order 0x01, 0x02 read
    // as 0x0102.
    const auto words = vek_dungeon::decode_u16_iter(odd, ByteOrder::Big);
    EXPECT_EQ(words.size(), 1u);
    EXPECT_EQ(*words.begin(), 0x0102);
    EXPECT_EQ(vek_dungeon::decode_u16_words(odd, ByteOrder::Little), (std::vector<std::uint16_t>{0x0201}));
    EXPECT_TRUE(vek_dungeon::decode_u16_words(Bytes{}, ByteOrder::Little).empty());
    // A single byte is less than a word, so nothing is decoded.
    EXPECT_TRUE(vek_dungeon::decode_u16_words(Bytes{7}, ByteOrder::Little).empty());

    // Bytes with high bits set survive decode then encode unchanged in both orders.
    const Bytes even = {0xFE, 0xFF, 0x00, 0x10, 0x7F, 0x80};
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big})
        EXPECT_EQ(vek_dungeon::encode_u16_words(vek_dungeon::decode_u16_words(even, order), order), even);
}

// Builds a full file with distinct header values, then keeps only the first FileHeader::size
// bytes. n_records[c] is 0x1000 * (c % 4) + c, so n_records[15] is 0x3000 + 15 = 0x300F, and each
// count's two bytes differ, which makes a byte swap visible.
Bytes sample_header(vek_fixtures::Order order) {
    vek_fixtures::DungeonBuilder b;
    b.random_seed = 0x0102;
    b.map_data_size = 0x0304;
    b.n_maps = 5;
    b.padding = 0x99;
    b.text_data_size = 0x0708;
    b.start_party_pos = 0xF3A5; // upper bits without meaning
    b.obj_list_size = 0x0B0C;
    b.n_records = std::array<std::uint16_t, 16>{};
    for (std::size_t c = 0; c < 16; ++c)
        (*b.n_records)[c] = static_cast<std::uint16_t>(0x1000 * (c % 4) + c);
    auto bytes = b.build(order);
    bytes.resize(FileHeader::size);
    return bytes;
}

TEST(FileHeader, ReadsEveryFieldAndWritesItBack) {
    const Bytes le = sample_header(vek_fixtures::Order::Little);
    auto h = FileHeader::parse(le, ByteOrder::Little);
    ASSERT_TRUE(h) << h.error().message();
    EXPECT_EQ(h->random_seed, 0x0102);
    EXPECT_EQ(h->map_data_size, 0x0304);
    EXPECT_EQ(h->n_maps, 5);
    EXPECT_EQ(h->padding, 0x99);
    EXPECT_EQ(h->text_data_size, 0x0708);
    EXPECT_EQ(h->start_party_pos, 0xF3A5);
    EXPECT_EQ(h->obj_list_size, 0x0B0C);
    EXPECT_EQ(h->n_records[15], 0x300F);
    EXPECT_EQ(h->to_bytes(ByteOrder::Little), le);

    // The same values in the other order: only the 16-bit fields swap.
    const Bytes be = sample_header(vek_fixtures::Order::Big);
    EXPECT_EQ(h->to_bytes(ByteOrder::Big), be);
    auto h_be = FileHeader::parse(be, ByteOrder::Big);
    ASSERT_TRUE(h_be);
    EXPECT_EQ(*h_be, *h);

    // Bytes after the first 44 are not looked at.
    Bytes longer = le;
    longer.resize(100, 0xEE);
    EXPECT_EQ(*FileHeader::parse(longer, ByteOrder::Little), *h);

    // In Big order the bytes 0x00, 0x01 read as seed 1; in Little order they read as 0x0100 = 256.
    const Bytes seed_one = {0x00, 0x01};
    Bytes padded = seed_one;
    padded.resize(44);
    EXPECT_EQ(FileHeader::parse(padded, ByteOrder::Big)->random_seed, 1);
    EXPECT_EQ(FileHeader::parse(padded, ByteOrder::Little)->random_seed, 256);
}

TEST(FileHeader, ShortInputNamesTheFirstMissingField) {
    struct Case {
        std::size_t len;
        const char* field;
    };
    // The field widths give these cut points. random_seed takes bytes 0-1, map_data_size 2-3,
    // n_maps 4, padding 5, text_data_size 6-7, start_party_pos 8-9 and obj_list_size 10-11;
    // n_records fills 12 to 43. So a length of 3 fails on map_data_size, and every length from 12
    // to 43 fails inside n_records.
    const Case cases[] = {{0, "random_seed"},     {1, "random_seed"},    {3, "map_data_size"},
                          {4, "n_maps"},          {5, "padding"},        {7, "text_data_size"},
                          {9, "start_party_pos"}, {11, "obj_list_size"}, {12, "n_records"},
                          {43, "n_records"}};
    const Bytes full = sample_header(vek_fixtures::Order::Little);
    for (const Case& c : cases) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.len));
        auto h = FileHeader::parse(cut, ByteOrder::Little);
        ASSERT_FALSE(h) << c.len;
        EXPECT_EQ(h.error().kind(), vek_dungeon::Error::Kind::RecordParse);
        EXPECT_EQ(h.error().message(), eof_in(c.field, "FileHeader")) << c.len;
        EXPECT_EQ(h.error().cause(), nullptr);
    }
}

TEST(FileHeader, Plausibility) {
    struct Case {
        std::uint8_t n_maps;
        std::vector<std::uint16_t> counts;
        bool plausible;
    };
    // Plausible means 1 to 128 maps and a record total of at most 10000: 5000 + 5000 passes, and
    // one more record fails. The last case sums 16 × 65535 without 16-bit wraparound, so the total
    // stays over the limit.
    const std::vector<Case> cases = {
        {0, {}, false},
        {1, {}, true},
        {128, {}, true},
        {129, {}, false},
        {255, {}, false},
        {1, {5000, 5000}, true},
        {1, {5000, 5000, 1}, false},
        {1, std::vector<std::uint16_t>(16, 65535), false}, // the sum does not wrap
    };
    for (const Case& c : cases) {
        FileHeader h;
        h.n_maps = c.n_maps;
        std::copy(c.counts.begin(), c.counts.end(), h.n_records.begin());
        EXPECT_EQ(h.is_plausible(), c.plausible)
            << int{c.n_maps} << " maps, " << c.counts.size() << " counts";
    }
}

TEST(DungeonError, MessagesOfEveryVariant) {
    using E = vek_dungeon::Error;
    struct Case {
        E error;
        E::Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {E::record_parse(vek_binio::ReadError::io("short")), E::Kind::RecordParse, "short"},
        {E::columns_truncated(120, 100), E::Kind::ColumnsTruncated,
         "dungeon.dat truncated: columns array ends at 120 but file is 100 bytes"},
        {E::object_list_truncated(7, 6), E::Kind::ObjectListTruncated,
         "dungeon.dat truncated: object list ends at 7 but file is 6 bytes"},
        {E::text_truncated(9, 8), E::Kind::TextTruncated,
         "dungeon.dat truncated: text data section ends at 9 but file is 8 bytes"},
        {E::records_truncated(11, 10), E::Kind::RecordsTruncated,
         "dungeon.dat truncated: per-type records block ends at 11 but file is 10 bytes"},
        {E::map_body_overflow(2, 1084, 65535, 0), E::Kind::MapBodyOverflow,
         "map 2: body needs 1084 bytes at map_offset=65535 but only 0 remain in the tile-data block"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.cause(), nullptr);
    }
}

} // namespace
