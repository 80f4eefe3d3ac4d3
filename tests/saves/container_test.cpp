/*
 * Checks how SaveFile::parse cuts a save into its 42-byte save header, 44-byte dungeon header, map
 * table, link words, object list, text, record arrays, map data, bit stream and trailing flush
 * byte, and that to_bytes writes the same bytes back. Short or truncated inputs are checked
 * against their exact error texts and kind. SaveHeader::parse is checked for naming the field it
 * was reading when the bytes ran out. The rest covers save_name decoding, the SaveVariant names
 * and JSON forms, and detect_variant's choice from header bytes 0-1 and 38-39.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "saves/save_header.h"
#include "saves/sksave.h"
#include "saves/variant.h"
#include "support/json/record.h"
#include "support/save_builder.h"

namespace {

namespace fx = vek_fixtures;
using vek_saves::SaveFile;
using vek_saves::SaveHeader;
using vek_saves::SaveVariant;
using Bytes = std::vector<std::uint8_t>;

// 42 header bytes, a 44-byte dungeon header with the given map count (little-endian) and `extra` zero bytes.
Bytes headers(std::uint8_t n_maps, std::size_t extra) {
    // 86 is the 42-byte save header plus the 44-byte dungeon header, so headers(1, 20) gives 106
    // bytes.
    Bytes b(86 + extra, 0);
    // Makes bytes 0-1 read 01 00, the pair detect_variant takes as DosRetail; these buffers are
    // parsed little-endian.
    b[0] = 1;
    // Only the low byte of the map count at dungeon-header offset 4 is set and the high byte stays
    // 0, so at most 255 maps can be asked for.
    b[42 + 4] = n_maps;
    return b;
}

// Each case must fail with a RecordParse error whose message, hex offset included, matches word
// for word; one more byte then makes the one-map layout parse.
TEST(SaveFileParse, ErrorTexts) {
    // One map of 2 columns, its link words, no other section: the layout
    // ends at 86 + 16 + 4 = 106 and the bit stream needs the byte behind it.
    Bytes one_map = headers(1, 16 + 4);
    // Byte 8 of the 16-byte map table entry is the low byte of map_size_word; 1 << 6 puts 1 in
    // bits 6-10, and a width of 1 + 1 = 2 gives 2 * 2 = 4 link bytes.
    one_map[86 + 8] = 1 << 6; // map_size_word: width 2
    // 87 is the 86 header bytes plus the flush byte. headers(3, 20) asks for three 16-byte map
    // entries, 48 bytes, but only 20 follow offset 0x56 (86). In the last case the layout ends at
    // 106 (0x6a), equal to the file length.
    const struct {
        const char* name;
        Bytes input;
        const char* text;
    } cases[] = {
        {"86 bytes", Bytes(86, 1), "sksave too short: need at least 87 header bytes, got 86 at 0x0"},
        {"40 bytes", Bytes(40, 1), "sksave too short: need at least 87 header bytes, got 40 at 0x0"},
        {"map table past the end", headers(3, 20),
         "sksave truncated in map_table: need 48 bytes, got 20 at 0x56"},
        {"no byte for the flush byte", one_map,
         "sksave truncated: bitstream_offset 106 >= file_len 106 (file too small for computed raw-section "
         "layout) at 0x6a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // false selects little-endian reading; the section test below passes true only for
        // MacRetail.
        auto got = SaveFile::parse(c.input, false);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), c.text);
        EXPECT_EQ(got.error().kind(), vek_saves::Error::Kind::RecordParse);
    }
    // With 107 bytes the last one becomes the flush byte, and nothing is left between the layout
    // end and it for the bit stream.
    one_map.push_back(0x77);
    auto fits = SaveFile::parse(one_map, false);
    ASSERT_TRUE(fits) << fits.error().message();
    EXPECT_TRUE(fits->bitstream.empty());
    EXPECT_EQ(fits->flush_byte, 0x77);
    EXPECT_EQ(fits->obj_link_arrays.size(), 4u);
}

// 87 bytes and no maps: every section is empty, the one byte after the headers is the flush byte,
// and re-encoding must give the input back exactly.
TEST(SaveFileParse, SmallestFile) {
    Bytes b = headers(0, 1);
    b.back() = 0x3C;
    auto save = SaveFile::parse(b, false);
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->map_table.empty());
    EXPECT_TRUE(save->map_data.empty());
    EXPECT_TRUE(save->bitstream.empty());
    EXPECT_EQ(save->flush_byte, 0x3C);
    EXPECT_EQ(save->to_bytes(false), b);
}

// The lengths sit inside field boundaries: w_timer_flag covers bytes 0-1, save_name_raw 2-35, then
// unknown_36, unknown_38 and unknown_40 two bytes each up to 42.
TEST(SaveHeaderParse, TooFewBytesNameTheField) {
    const struct {
        std::size_t length;
        const char* field;
    } cases[] = {{0, "w_timer_flag"}, {1, "w_timer_flag"}, {2, "save_name_raw"}, {35, "save_name_raw"},
                 {37, "unknown_36"},  {39, "unknown_38"},  {41, "unknown_40"}};
    for (const auto& c : cases) {
        // All bytes are zero, so the byte-order flag cannot change where the read stops.
        auto got = SaveHeader::parse(Bytes(c.length, 0), true);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), std::string("failed to fill whole buffer\nWhile parsing field '") +
                                             c.field + "' in SaveHeader");
    }
}

// Link words: bits 6-10 of each map_size_word plus one, summed over the maps.
TEST(SaveFileParse, LinkSectionFollowsTheMapWidths) {
    // 0 and 31 are the smallest and largest 5-bit values; 31 needs 2 * (31 + 1) = 64 link bytes, 0
    // needs 2.
    for (const unsigned width_bits : {0u, 31u, 5u}) {
        Bytes b = headers(1, 16);
        // Bits 6-7 of the word come from the low byte and bits 8-10 from the high byte; for 31 the
        // two bytes are 0xC0 and 0x07.
        b[86 + 8] = static_cast<std::uint8_t>(width_bits << 6);
        b[86 + 9] = static_cast<std::uint8_t>(width_bits >> 2);
        // The one byte beyond the link bytes becomes the flush byte, leaving the bit stream empty.
        b.resize(b.size() + 2 * (width_bits + 1u) + 1, 0xEE);
        auto save = SaveFile::parse(b, false);
        ASSERT_TRUE(save) << save.error().message();
        EXPECT_EQ(save->obj_link_arrays.size(), 2 * (width_bits + 1u));
        EXPECT_TRUE(save->bitstream.empty());
    }
}

// Each release's dungeon is built alone in that release's section order so its Layout gives the
// boundaries; every parsed section must equal the dungeon bytes between two boundaries, and the
// file must round-trip in the release's byte order.
TEST(SaveFileParse, SectionsAreTheDungeonBuildersSections) {
    for (const auto release : {fx::Release::DosRetail, fx::Release::MacRetail, fx::Release::DosBeta}) {
        const auto b = fx::sample_save(release, 3);
        const bool big = release == fx::Release::MacRetail;
        fx::Layout layout;
        const Bytes dungeon = b.dungeon.build(fx::order_of(release), &layout);
        const Bytes file = b.build();
        auto save = SaveFile::parse(file, big);
        ASSERT_TRUE(save) << save.error().message();
        // Copies the half-open range [from, to) of the dungeon bytes, not of the full file.
        auto slice = [&](std::size_t from, std::size_t to) {
            return Bytes(dungeon.begin() + static_cast<std::ptrdiff_t>(from),
                         dungeon.begin() + static_cast<std::ptrdiff_t>(to));
        };
        EXPECT_EQ(save->map_table, slice(layout.map_table_start, layout.columns_start));
        EXPECT_EQ(save->obj_link_arrays, slice(layout.columns_start, layout.object_list_start));
        EXPECT_EQ(save->obj_list, slice(layout.object_list_start, layout.text_start));
        EXPECT_EQ(save->text_data, slice(layout.text_start, layout.records_start));
        EXPECT_EQ(save->map_data, slice(layout.tile_block_start, layout.file_size));
        // The record categories lie back to back, so the parsed arrays joined in order must give
        // the whole records region.
        Bytes records;
        for (const auto& a : save->raw_record_arrays.arrays)
            records.insert(records.end(), a.begin(), a.end());
        EXPECT_EQ(records, slice(layout.records_start, layout.tile_block_start));
        EXPECT_EQ(save->bitstream, b.bit_stream());
        EXPECT_EQ(save->flush_byte, b.flush_byte);
        EXPECT_EQ(save->big_endian, big);
        EXPECT_EQ(save->to_bytes(big), file);
    }
}

// to_bytes writes the dungeon header counts from the section sizes and replaces the stale values
// set below; categories 11 to 13, which have no bytes, keep the stored counts.
TEST(SaveFileToBytes, DerivesTheCountsFromTheSections) {
    auto b = fx::sample_save(fx::Release::DosRetail, 1);
    std::array<std::uint16_t, 16> counts{};
    for (std::size_t c = 0; c < counts.size(); ++c)
        counts[c] = static_cast<std::uint16_t>(b.dungeon.records[c].size());
    counts[11] = 7; // categories 11 to 13 take no bytes
    // 0xFFFF, the largest 16-bit count, must come back as stored since no section yields it.
    counts[13] = 0xFFFF;
    b.dungeon.n_records = counts;
    auto save = SaveFile::parse(b.build(), false);
    ASSERT_TRUE(save);
    // A count of 7 for category 11 still gives an empty array.
    EXPECT_EQ(save->raw_record_arrays.arrays[11].size(), 0u);

    // These header fields disagree with the sections and must all be overwritten on output.
    save->dungeon_header.n_maps = 200;
    save->dungeon_header.map_data_size = 1;
    save->dungeon_header.n_records[0] = 999;
    save->map_table.resize(16 * 300); // 300 maps wrap to 44
    // Text and object list are counted in 2-byte units, so 10 bytes give 5 and 6 give 3; map data
    // counts bytes, so 7 gives 7.
    save->text_data.resize(10);
    save->obj_list.resize(6);
    save->map_data.resize(7);
    save->raw_record_arrays.arrays[4].resize(16 * 3 + 5); // whole records only
    // Written big-endian, so the dungeon header is read back with Big order from offset 42, past
    // the save header.
    const Bytes out = save->to_bytes(true);
    auto header = vek_dungeon::FileHeader::parse(std::span(out).subspan(42), vek_dungeon::ByteOrder::Big);
    ASSERT_TRUE(header);
    // 300 entries of 16 bytes keep only the low 8 bits of the count: 300 - 256 = 44.
    EXPECT_EQ(header->n_maps, 44);
    EXPECT_EQ(header->map_data_size, 7);
    EXPECT_EQ(header->text_data_size, 5);
    EXPECT_EQ(header->obj_list_size, 3);
    // Category 0 is counted as its array bytes divided by 4, not from the 999 stored.
    EXPECT_EQ(header->n_records[0], save->raw_record_arrays.arrays[0].size() / 4);
    // Category 4 records are 16 bytes: 53 bytes give 53 / 16 = 3 and the 5 left over are not
    // counted.
    EXPECT_EQ(header->n_records[4], 3);
    EXPECT_EQ(header->n_records[11], 7);
    EXPECT_EQ(header->n_records[13], 0xFFFF);
    // The seed is not derived from any section, so it carries over from the stored header.
    EXPECT_EQ(header->random_seed, save->dungeon_header.random_seed);
}

// save_name reads save_name_raw up to its first zero byte and gives no name when the 34 bytes hold
// no zero or the bytes before it are not valid UTF-8; 0xC3 0xA9 is valid, 0xC3 0x28 is not.
TEST(SaveHeader, SaveName) {
    const struct {
        Bytes raw;
        std::optional<std::string> name;
    } cases[] = {
        {{'A', 'B', 0, 'C'}, "AB"},      {{0, 'X'}, ""},
        {Bytes(34, 'Q'), std::nullopt},  {{0xC3, 0xA9, 0}, "\xC3\xA9"},
        {{0xC3, 0x28, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SaveHeader h;
        // Copies into the front of the 34-byte array; later bytes keep SaveHeader's defaults.
        std::copy(c.raw.begin(), c.raw.end(), h.save_name_raw.begin());
        EXPECT_EQ(h.save_name(), c.name);
        // The raw bytes round-trip whether or not they form a name.
        EXPECT_EQ(SaveHeader::parse(h.to_bytes(false), false).value(), h);
    }
}

// to_string gives hyphenated names while JSON uses the enumerator names; from_text accepts a bare
// string or an object keyed by the name with a null value.
TEST(SaveVariant, NamesAndJson) {
    EXPECT_EQ(vek_saves::to_string(SaveVariant::DosRetail), "dos-retail");
    EXPECT_EQ(vek_saves::to_string(SaveVariant::MacRetail), "mac-retail");
    EXPECT_EQ(vek_saves::to_string(SaveVariant::DosBetaV09), "dos-beta-v09");
    EXPECT_EQ(vek::json::to_text(SaveVariant::DosBetaV09), "\"DosBetaV09\"");
    for (const char* text : {"\"MacRetail\"", "{\"MacRetail\": null}"})
        EXPECT_EQ(vek::json::from_text<SaveVariant>(text).value(), SaveVariant::MacRetail);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"\"Mac\"", "unknown variant `Mac`, expected one of `DosRetail`, `MacRetail`, `DosBetaV09` at line 1 "
                    "column 5"},
        {"3", "invalid type: integer `3`, expected enum SaveVariant at line 1 column 1"},
    };
    // Errors give the expected names or type and the line and column where reading stopped.
    for (const auto& c : bad)
        EXPECT_EQ(vek::json::from_text<SaveVariant>(c.text).error().message(), c.error);
}

// detect_variant reads bytes 0-1 and 38-39; the rest are 0x11. 01 00 gives DosRetail whatever
// 38-39 hold, 00 00 needs 82 9A there and 00 01 needs 00 00; other pairs, or fewer than 42 bytes,
// give no variant.
TEST(DetectVariant, Predicates) {
    auto header = [](std::array<std::uint8_t, 2> w, std::array<std::uint8_t, 2> u38) {
        Bytes b(42, 0x11);
        b[0] = w[0];
        b[1] = w[1];
        b[38] = u38[0];
        b[39] = u38[1];
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<SaveVariant> variant;
    } cases[] = {
        {"01 00 decides DosRetail", header({1, 0}, {0x82, 0x9A}), SaveVariant::DosRetail},
        {"00 00 with 82 9A", header({0, 0}, {0x82, 0x9A}), SaveVariant::DosBetaV09},
        {"00 00 with other", header({0, 0}, {0x9A, 0x82}), std::nullopt},
        {"00 01 with 00 00", header({0, 1}, {0, 0}), SaveVariant::MacRetail},
        {"00 01 with 00 01", header({0, 1}, {0, 1}), std::nullopt},
        {"41 bytes", Bytes(41, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vek_saves::detect_variant(c.bytes), c.variant);
    }
}

} // namespace
