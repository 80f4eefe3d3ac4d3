/*
 * Tests Ftl::parse and what the parsed container offers. An input is a 20-byte common header
 * (magic, stored checksum, unknown_word, eight unknown_bytes, build_stamp, build_stamp_dup,
 * n_hunks) followed by n_hunks 12-byte table entries (hunk_type, unknown, file_off, size), each
 * naming a slice of the input. Parsing checks the magic, reads the header and the whole table
 * field by field, and only then tests each slice against the input's length. The result keeps
 * views into the input, writes back header, table and payloads in table order, and supports lookup
 * by type and sniffing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ftl/ftl.h"
#include "support/ftl_builder.h"

namespace {

namespace fx = vek_fixtures::ftl;
using vek_ftl::Error;
using vek_ftl::Ftl;
using Bytes = std::vector<std::uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Keeps the first n bytes; n must not exceed b.size().
Bytes prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

// The message a record field cut short by end of input produces.
std::string eof_in(const std::string& field, const std::string& record) {
    return "failed to fill whole buffer\nWhile parsing field '" + field + "' in " + record;
}

TEST(FtlParse, RefusesWhatItCannotRead) {
    const Bytes header = fx::header_bytes({}, 1, 0);
    const Bytes entry = fx::table_entry(fx::bss_type, 0, 32, 0);
    const Bytes two_entries = concat({fx::header_bytes({}, 2, 0), entry});
    struct Case {
        const char* what;
        Bytes input;
        Error::Kind kind;
        std::string message;
    };
    // Fewer than two bytes or a wrong pair is BadMagic before any field is read. Header prefixes
    // 5, 13, 15, 17 and 19 stop one byte inside unknown_word (4-5), unknown_bytes (6-13),
    // build_stamp (14-15), build_stamp_dup (16-17) and n_hunks (18-19); entry prefixes 3, 7 and 11
    // cut unknown (2-3), file_off (4-7) and size (8-11).
    const std::vector<Case> cases = {
        {"empty", {}, Error::Kind::BadMagic, "bad magic: not an FTL structure"},
        {"one byte", {0x61}, Error::Kind::BadMagic, "bad magic: not an FTL structure"},
        {"wrong magic", {0x60, 0x61, 0, 0}, Error::Kind::BadMagic, "bad magic: not an FTL structure"},
        {"checksum cut", {0x61, 0x60, 0x00}, Error::Kind::RecordParse, eof_in("checksum", "CommonHeader")},
        {"unknown_word cut", prefix(header, 5), Error::Kind::RecordParse,
         eof_in("unknown_word", "CommonHeader")},
        {"unknown_bytes cut", prefix(header, 13), Error::Kind::RecordParse,
         eof_in("unknown_bytes", "CommonHeader")},
        {"build_stamp cut", prefix(header, 15), Error::Kind::RecordParse,
         eof_in("build_stamp", "CommonHeader")},
        {"build_stamp_dup cut", prefix(header, 17), Error::Kind::RecordParse,
         eof_in("build_stamp_dup", "CommonHeader")},
        {"n_hunks cut", prefix(header, 19), Error::Kind::RecordParse, eof_in("n_hunks", "CommonHeader")},
        {"second entry missing", two_entries, Error::Kind::RecordParse, eof_in("hunk_type", "HunkHeader")},
        {"unknown cut", concat({header, prefix(entry, 3)}), Error::Kind::RecordParse,
         eof_in("unknown", "HunkHeader")},
        {"file_off cut", concat({header, prefix(entry, 7)}), Error::Kind::RecordParse,
         eof_in("file_off", "HunkHeader")},
        {"size cut", concat({header, prefix(entry, 11)}), Error::Kind::RecordParse,
         eof_in("size", "HunkHeader")},
        // The end is the full 64-bit sum, past 2^32: no wrap-around.
        {"end past 32 bits", concat({header, fx::table_entry(0x12, 0, 0xFFFFFFF0u, 0x20)}),
         Error::Kind::HunkOutOfRange, "hunk 0: bytes 4294967280..4294967312 outside file of 32 bytes"},
        {"one byte too long", concat({header, fx::table_entry(0x12, 0, 30, 3)}), Error::Kind::HunkOutOfRange,
         "hunk 0: bytes 30..33 outside file of 32 bytes"},
        {"empty payload past the end", concat({header, fx::table_entry(0x12, 0, 33, 0)}),
         Error::Kind::HunkOutOfRange, "hunk 0: bytes 33..33 outside file of 32 bytes"},
        // The first bad entry is reported, after the whole table was read.
        {"second entry outside",
         concat(
             {fx::header_bytes({}, 3, 0), entry, fx::table_entry(1, 0, 60, 1), fx::table_entry(2, 0, 70, 1)}),
         Error::Kind::HunkOutOfRange, "hunk 1: bytes 60..61 outside file of 56 bytes"},
    };
    // In the range cases a one-entry file is 32 bytes, so an entry fits only while file_off + size
    // ≤ 32: 30 + 3 = 33 fails, and an empty payload at 33 fails too. The three-entry file is 56
    // bytes; entries 1 and 2 both fall outside, but only hunk 1 is named.
    for (const auto& c : cases) {
        auto parsed = Ftl::parse(c.input);
        ASSERT_FALSE(parsed) << c.what;
        EXPECT_EQ(parsed.error().kind(), c.kind) << c.what;
        EXPECT_EQ(parsed.error().message(), c.message) << c.what;
        // None of these errors wraps another.
        EXPECT_EQ(parsed.error().cause(), nullptr) << c.what;
    }
}

TEST(FtlParse, TableIsReadWholeBeforePayloadsAreTested) {
    // Entry 0 lies outside the input and entry 1 is cut: the cut table wins.
    const Bytes input = concat(
        {fx::header_bytes({}, 2, 0), fx::table_entry(1, 0, 1000, 1), prefix(fx::table_entry(1, 0, 0, 0), 4)});
    // Entry 1 runs out after four bytes, inside file_off, so the table read fails before entry 0's
    // range of 1000..1001 is tested.
    auto parsed = Ftl::parse(input);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message(), eof_in("file_off", "HunkHeader"));
}

TEST(FtlParse, HeaderWithoutHunksWritesBackItself) {
    // The 20 header bytes alone form a whole file, and parse keeps the stored checksum as read.
    const Bytes input = fx::header_bytes({}, 0, 0xBEEF);
    auto ftl = Ftl::parse(input);
    ASSERT_TRUE(ftl) << ftl.error().message();
    EXPECT_TRUE(ftl->hunk_headers().empty());
    EXPECT_TRUE(ftl->hunks().empty());
    EXPECT_EQ(ftl->header().checksum, 0xBEEF);
    EXPECT_EQ(ftl->to_bytes(), input);
    EXPECT_TRUE(ftl->writes_back_exactly());
}

TEST(FtlParse, KeepsEveryHeaderFieldAndPayloadView) {
    fx::HeaderFields h;
    h.unknown_word = 0xA1B2;
    h.unknown_bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    h.build_stamp = 0x1111;
    h.build_stamp_dup = 0x2222;
    // 20 + 2 × 12 = 44, so the first payload starts at 44; the second, of type 0x99, has no bytes
    // and still parses.
    const Bytes input = fx::assemble(h, {{0x10, 0x0102, {9, 8, 7}}, {0x99, 0xFFFF, {}}});
    auto ftl = Ftl::parse(input);
    ASSERT_TRUE(ftl) << ftl.error().message();
    const auto& hd = ftl->header();
    EXPECT_EQ(hd.unknown_word, 0xA1B2);
    EXPECT_EQ(hd.unknown_bytes, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(hd.build_stamp, 0x1111);
    EXPECT_EQ(hd.build_stamp_dup, 0x2222);
    EXPECT_EQ(hd.n_hunks, 2);
    const auto hunks = ftl->hunks();
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(hunks[0].header.unknown, 0x0102);
    EXPECT_EQ(hunks[0].header.file_off, 44u);
    EXPECT_EQ(Bytes(hunks[0].payload.begin(), hunks[0].payload.end()), (Bytes{9, 8, 7}));
    EXPECT_EQ(hunks[1].header.hunk_type, 0x99);
    EXPECT_TRUE(hunks[1].payload.empty());
    EXPECT_EQ(ftl->raw().size(), input.size());
    EXPECT_EQ(ftl->to_bytes(), input);
}

TEST(FtlParse, PayloadsMayOverlapAnythingAndEndAtTheInputEnd) {
    // Entry 0 covers the whole input (header and table), entry 1 is empty
    // right at the end, entry 2 shares bytes with entry 0.
    Bytes input = concat({fx::header_bytes({}, 3, 0), fx::table_entry(0x11, 0, 0, 56),
                          fx::table_entry(0x10, 0, 56, 0), fx::table_entry(0x12, 0, 2, 4)});
    auto ftl = Ftl::parse(input);
    ASSERT_TRUE(ftl) << ftl.error().message();
    EXPECT_EQ(ftl->payloads()[0].size(), 56u);
    EXPECT_TRUE(ftl->payloads()[1].empty());
    EXPECT_EQ(ftl->payloads()[2].data(), input.data() + 2);
    // to_bytes writes header and table, 56 bytes, then each payload in table order, so overlapping
    // bytes are written twice: 56 + 56 + 0 + 4 = 116 against the 56-byte input.
    EXPECT_EQ(ftl->written_size(), 56u + 56u + 4u);
    EXPECT_EQ(ftl->to_bytes().size(), 116u);
    EXPECT_FALSE(ftl->writes_back_exactly());
}

TEST(FtlParse, TrailingByteParsesButWritesBackShorter) {
    const Bytes exact = fx::build_module(fx::sample_module());
    Bytes longer = exact;
    // The extra byte lies in no payload, so to_bytes drops it.
    longer.push_back(0);
    auto ftl = Ftl::parse(longer);
    ASSERT_TRUE(ftl) << ftl.error().message();
    EXPECT_EQ(ftl->to_bytes(), exact);
    EXPECT_FALSE(ftl->writes_back_exactly());
}

TEST(FtlLookup, FirstEntryOfATypeWins) {
    // Two entries of type 0x11, the DATA type; the first, {2, 2}, is the one returned.
    const Bytes input = fx::assemble({}, {{0x12, 0, {1}}, {0x11, 0, {2, 2}}, {0x11, 0, {3, 3, 3}}});
    auto ftl = Ftl::parse(input);
    ASSERT_TRUE(ftl);
    auto data = ftl->hunk_by_type(0x11);
    ASSERT_TRUE(data);
    EXPECT_EQ(Bytes(data->begin(), data->end()), (Bytes{2, 2}));
    EXPECT_FALSE(ftl->hunk_by_type(0x10));
    auto missing = ftl->bss();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no hunk of type 0x0010 in module");
}

TEST(FtlSniff, LooksAtMagicAndSignatureOnly) {
    const Bytes good = fx::build_module(fx::sample_module());
    EXPECT_TRUE(Ftl::sniff(good));
    Bytes bad_checksum = good;
    bad_checksum[2] ^= 0xFF;
    EXPECT_TRUE(Ftl::sniff(bad_checksum));
    // sniff reads only bytes 0-13 and ignores the stored checksum, so 14 bytes are enough and 13
    // are not.
    EXPECT_TRUE(Ftl::sniff(prefix(good, 14)));
    EXPECT_FALSE(Ftl::sniff(prefix(good, 13)));
    Bytes other_signature = good;
    other_signature[13] = 0x02;
    EXPECT_FALSE(Ftl::sniff(other_signature));
    // parse does not check byte 13, so a file sniff rejects can still parse.
    EXPECT_TRUE(Ftl::parse(other_signature));
    Bytes other_magic = good;
    other_magic[1] = 0x61;
    EXPECT_FALSE(Ftl::sniff(other_magic));
}

TEST(FtlError, EveryVariantShowsItsText) {
    struct Case {
        Error error;
        std::string message;
    };
    // missing_hunk prints the type as four lowercase hex digits.
    const std::vector<Case> cases = {
        {Error::bad_magic(), "bad magic: not an FTL structure"},
        {Error::hunk_out_of_range(2, 10, 20, 15), "hunk 2: bytes 10..20 outside file of 15 bytes"},
        {Error::missing_hunk(0x12), "no hunk of type 0x0012 in module"},
        {Error::missing_hunk(0xABCD), "no hunk of type 0xabcd in module"},
        {Error::hunk_too_short(40, 39), "hunk payload too short: need 40 bytes, have 39"},
        {Error::nibble_stream_ended(), "nibble stream ended early"},
        {Error::frequency_index_out_of_range(1920), "frequency-table index 1920 out of range"},
        {Error::decompressed_size_mismatch(12, 10), "decompressed size mismatch: expected 12, got 10"},
        {Error::odd_area2_size(3), "DATA hunk area 2 size 3 is odd (reloc16 entries are 2 bytes each)"},
        {Error::zero_run_truncated(), "zero-run stream ended inside a run marker"},
        {Error::zero_run_trailing(2, 3), "zero-run stream has trailing bytes: consumed 2 of 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.cause(), nullptr);
    }
}

} // namespace
