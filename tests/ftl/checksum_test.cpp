/*
 * Checks the FTL checksum rules: the weighted header sum, the BSS word sum, how ChecksumStatus
 * compares and prints, and how Ftl::verify_checksums reports header, BSS, DATA and CODE. Inputs
 * come from the fixture builder, as a whole sample module or assembled from chosen hunks, and are
 * damaged one byte at a time to see which status changes. The stored DATA and CODE checksums sit
 * in the BSS payload, so a missing or short BSS also turns those two into n/a.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ftl/ftl.h"
#include "support/ftl_builder.h"

namespace {

namespace fx = vek_fixtures::ftl;
using vek_ftl::ChecksumReport;
using vek_ftl::ChecksumStatus;
using vek_ftl::Ftl;
using Bytes = std::vector<std::uint8_t>;
using Kind = ChecksumStatus::Kind;

// Parses the input and returns its checksum report; a parse failure is logged as a non-fatal test
// failure with the parser's message.
ChecksumReport report_of(const Bytes& input) {
    auto ftl = Ftl::parse(input);
    if (!ftl) ADD_FAILURE() << ftl.error().message();
    return ftl->verify_checksums();
}

// Status texts in the order header, BSS, DATA, CODE, matching the expected vectors below.
std::vector<std::string> texts(const ChecksumReport& r) {
    return {r.header.to_string(), r.bss.to_string(), r.data.to_string(), r.code.to_string()};
}

TEST(FtlChecksum, HeaderWeightsRestartAtOneForTheTable) {
    // Bytes 4 to 18 zero, n_hunks 1, one entry 00 10 00 00 00 00 00 20 00 00 00 28:
    // 19 × 1 + 2 × 0x10 + 8 × 0x20 + 12 × 0x28.
    Bytes input(18, 0);
    input[0] = 0x61;
    input[1] = 0x60;
    // Bytes 18-19 set n_hunks to 1, then a 12-byte entry follows; byte 19 weighs 19 and the
    // entry's bytes weigh 1 to 12, so 19 + 0x20 + 0x100 + 0x1E0 = 0x313.
    input.insert(input.end(),
                 {0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x28});
    EXPECT_EQ(vek_ftl::header_checksum(input, 1), 0x0313);
    // Magic and stored checksum are not counted; bytes behind the table neither.
    Bytes changed = input;
    changed[2] = 0xFF;
    changed.push_back(0x77);
    EXPECT_EQ(vek_ftl::header_checksum(changed, 1), 0x0313);
}

TEST(FtlChecksum, HeaderSumCoversOnlyWhatTheInputHolds) {
    const Bytes file = fx::build_module(fx::sample_module());
    // 3 stops inside the stored checksum, 20 ends the common header, 27 is inside the first entry
    // and 56 ends the three-entry table, so library and fixture must agree at each cut.
    for (std::size_t len : {0u, 3u, 4u, 19u, 20u, 27u, 56u}) {
        const std::span<const std::uint8_t> cut(file.data(), len);
        EXPECT_EQ(vek_ftl::header_checksum(cut, 3), fx::header_sum(cut, 3)) << len;
    }
    // A count far beyond the input is cut to the input too.
    EXPECT_EQ(vek_ftl::header_checksum(file, 60000), fx::header_sum(file, 60000));
}

// The BSS sum adds the payload's 16-bit words except the stored one at bytes 34-35 and keeps the
// low 16 bits.
TEST(FtlChecksum, BssSumLeavesOutItsStoredWord) {
    struct Case {
        const char* what;
        Bytes payload;
        std::uint16_t expected;
    };
    // 40 bytes is the shortest BSS payload; with only the stored word set, the sum is 0.
    Bytes only_stored(40, 0);
    only_stored[34] = 0x12;
    only_stored[35] = 0x34;
    Bytes odd_tail = only_stored;
    odd_tail.push_back(0xFF); // a final odd byte is not counted
    Bytes wrapping(40, 0xFF);
    const std::vector<Case> cases = {
        {"only the stored word", only_stored, 0x0000},
        {"41 bytes", odd_tail, 0x0000},
        // 19 other words of 0xFFFF: 19 × 0xFFFF mod 65536 = 0x10000 - 19.
        {"wraps at 16 bits", wrapping, 0xFFED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vek_ftl::checksum::bss_checksum(c.payload), c.expected) << c.what;
}

TEST(FtlChecksum, StatusTexts) {
    // compare takes stored first and computed second; FAIL prints both as four lowercase hex
    // digits.
    EXPECT_EQ(ChecksumStatus::compare(7, 7).to_string(), "OK");
    EXPECT_EQ(ChecksumStatus::compare(0x1234, 0).to_string(), "FAIL (stored 0x1234, computed 0x0000)");
    EXPECT_EQ(ChecksumStatus::compare(0xab, 0xFFFF).to_string(), "FAIL (stored 0x00ab, computed 0xffff)");
    EXPECT_EQ(ChecksumStatus::not_applicable().to_string(), "n/a");
}

TEST(FtlChecksum, BuiltModuleIsValidInEveryLayout) {
    auto m = fx::sample_module();
    // Fixture output must verify cleanly with compressed and stored CODE alike, in the default
    // Layout and in one with other values.
    for (bool compress : {true, false}) {
        m.compress_code = compress;
        for (const fx::Layout& layout : {fx::Layout{}, fx::Layout{{2, 0, 1}, 3, 5}}) {
            const auto report = report_of(fx::build_module(m, layout));
            EXPECT_EQ(texts(report), (std::vector<std::string>{"OK", "OK", "OK", "OK"}));
            EXPECT_TRUE(report.all_valid());
        }
    }
}

TEST(FtlChecksum, EachDamageShowsInItsOwnStatus) {
    const auto m = fx::sample_module();
    const auto hunks = fx::module_hunks(m);
    const Bytes good = fx::build_module(m);
    // Payloads follow the 56-byte header and table: BSS, CODE, DATA.
    const std::size_t bss_at = 56;
    const std::size_t code_at = bss_at + hunks[0].payload.size();
    const std::size_t data_at = code_at + hunks[1].payload.size();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::vector<Kind> kinds; // header, bss, data, code
    };
    // Byte 3 is the stored header checksum's low byte, 14 lies in the build stamp and 22 in entry
    // 0 after its type, all within the header sum. bss_at + 39 lies in DATA's stored checksum
    // inside BSS, so BSS and DATA both fail. code_at + 7 is the low byte of CODE's word count,
    // code_at + 9 the low byte of the first table word, and bss_at + 23 the low byte of
    // code_mem_size, whose change breaks decoding as well as the BSS sum.
    const std::vector<Case> cases = {
        {"stored header checksum", [](Bytes& b) { b[3] ^= 1; }, {Kind::Fail, Kind::Ok, Kind::Ok, Kind::Ok}},
        {"build stamp", [](Bytes& b) { b[14] ^= 1; }, {Kind::Fail, Kind::Ok, Kind::Ok, Kind::Ok}},
        {"table entry", [](Bytes& b) { b[20 + 2] ^= 1; }, {Kind::Fail, Kind::Ok, Kind::Ok, Kind::Ok}},
        {"BSS size word", [&](Bytes& b) { b[bss_at + 1] ^= 1; }, {Kind::Ok, Kind::Fail, Kind::Ok, Kind::Ok}},
        {"stored DATA checksum",
         [&](Bytes& b) { b[bss_at + 39] ^= 1; },
         {Kind::Ok, Kind::Fail, Kind::Fail, Kind::Ok}},
        {"DATA relocation", [&](Bytes& b) { b.back() ^= 1; }, {Kind::Ok, Kind::Ok, Kind::Fail, Kind::Ok}},
        {"DATA head", [&](Bytes& b) { b[data_at + 5] ^= 1; }, {Kind::Ok, Kind::Ok, Kind::Fail, Kind::Ok}},
        {"CODE table word",
         [&](Bytes& b) { b[code_at + 9] ^= 1; },
         {Kind::Ok, Kind::Ok, Kind::Ok, Kind::Fail}},
        // One word more than the stream can give: decoding fails, so n/a.
        {"CODE word count",
         [&](Bytes& b) { b[code_at + 7] += 1; },
         {Kind::Ok, Kind::Ok, Kind::Ok, Kind::NotApplicable}},
        {"BSS code_mem_size",
         [&](Bytes& b) { b[bss_at + 23] ^= 2; },
         {Kind::Ok, Kind::Fail, Kind::Ok, Kind::NotApplicable}},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.damage(b);
        const auto r = report_of(b);
        EXPECT_EQ((std::vector<Kind>{r.header.kind(), r.bss.kind(), r.data.kind(), r.code.kind()}), c.kinds)
            << c.what;
        // A single FAIL or n/a is enough to make all_valid false.
        EXPECT_FALSE(r.all_valid()) << c.what;
    }
}

TEST(FtlChecksum, FailCarriesStoredAndComputed) {
    Bytes b = fx::build_module(fx::sample_module());
    // The correct stored value; the header sum skips bytes 2-3, so after they are overwritten the
    // computed checksum still equals it.
    const std::uint16_t right = static_cast<std::uint16_t>(b[2] << 8 | b[3]);
    b[2] = 0xAB;
    b[3] = 0xCD;
    const auto r = report_of(b);
    EXPECT_EQ(r.header, ChecksumStatus::compare(0xABCD, right));
    EXPECT_EQ(r.header.stored(), 0xABCD);
    EXPECT_EQ(r.header.computed(), right);
}

TEST(FtlChecksum, MissingOrShortHunksAreNotApplicable) {
    const auto m = fx::sample_module();
    const auto h = fx::module_hunks(m);
    // One byte short of the 40 the BSS fields need.
    Bytes short_bss = h[0].payload;
    short_bss.resize(39);
    // A BSS whose CODE fields match the sample code and whose DATA checksum matches a 3-byte DATA
    // payload.
    fx::BssFields plain_size = m.bss;
    plain_size.code_mem_size = static_cast<std::uint32_t>(m.code.size());
    plain_size.code_checksum = fx::sum_bytes(m.code);
    plain_size.data_checksum = fx::sum_bytes(Bytes{1, 2, 3}); // a DATA payload that breaks its size rules
    struct Case {
        const char* what;
        std::vector<fx::HunkSpec> hunks;
        std::vector<std::string> texts;
    };
    // Without a usable first BSS, DATA and CODE are n/a too, since their stored sums are read from
    // it. The last case shows the DATA check needs no Data::parse: {1, 2, 3} is shorter than the
    // 10-byte DATA head, yet it reports OK.
    const std::vector<Case> cases = {
        {"no BSS", {h[1], h[2]}, {"OK", "n/a", "n/a", "n/a"}},
        {"BSS of 39 bytes", {{fx::bss_type, 0, short_bss}, h[1], h[2]}, {"OK", "n/a", "n/a", "n/a"}},
        {"no DATA", {h[0], h[1]}, {"OK", "OK", "n/a", "OK"}},
        {"no CODE", {h[0], h[2]}, {"OK", "OK", "OK", "n/a"}},
        // Only the first BSS counts, even when a later one would do.
        {"short BSS first", {{fx::bss_type, 0, short_bss}, h[0], h[1], h[2]}, {"OK", "n/a", "n/a", "n/a"}},
        {"DATA without size rules",
         {{fx::bss_type, 0, fx::bss_payload(plain_size)}, h[1], {fx::data_type, 0, {1, 2, 3}}},
         {"OK", "OK", "OK", "OK"}},
    };
    for (const auto& c : cases) {
        const auto r = report_of(fx::assemble({}, c.hunks));
        EXPECT_EQ(texts(r), c.texts) << c.what;
        EXPECT_EQ(r.all_valid(), c.texts == std::vector<std::string>(4, "OK")) << c.what;
    }
}

TEST(FtlBss, AccessorsReadTheirOffsets) {
    fx::BssFields f;
    f.bss_and_jump_mem_size = 0x01020304;
    f.data_area1_mem_size = 0x05060708;
    f.jump_table_mem_size = 0x090A0B0C;
    f.above_a5_params_size = 0x0D0E0F10;
    f.word_16 = 0xFFFFFFFF;
    f.code_mem_size = 0x11121314;
    f.data_file_size = 0x15161718;
    f.code_compressed_flag = 0x0100;
    f.code_checksum = 0x2122;
    f.data_checksum = 0x2324;
    f.jump_table = {0xCAFEBABE};
    f.tail = {1, 2}; // 46 bytes: one whole jump-table entry
    f.bss_checksum = 0x1F20;
    const Bytes input = fx::assemble({}, {{fx::bss_type, 0, fx::bss_payload(f)}});
    auto ftl = Ftl::parse(input);
    ASSERT_TRUE(ftl);
    auto bss = ftl->bss();
    ASSERT_TRUE(bss) << bss.error().message();
    // 40 fixed bytes, one 4-byte jump-table entry and 2 leftover bytes.
    EXPECT_EQ(bss->payload().size(), 46u);
    EXPECT_EQ(bss->bss_and_jump_mem_size(), 0x01020304u);
    EXPECT_EQ(bss->data_area1_mem_size(), 0x05060708u);
    EXPECT_EQ(bss->jump_table_mem_size(), 0x090A0B0Cu);
    EXPECT_EQ(bss->above_a5_params_size(), 0x0D0E0F10u);
    EXPECT_EQ(bss->code_mem_size(), 0x11121314u);
    EXPECT_EQ(bss->data_file_size(), 0x15161718u);
    // A flag word of 0x0100 reads as true.
    EXPECT_TRUE(bss->code_compressed_flag());
    EXPECT_EQ(bss->bss_checksum(), 0x1F20);
    EXPECT_EQ(bss->code_checksum(), 0x2122);
    EXPECT_EQ(bss->data_checksum(), 0x2324);
    // The 2 tail bytes are too few for another entry, so only one is read.
    EXPECT_EQ(bss->jump_table(), (std::vector<std::uint32_t>{0xCAFEBABE}));
}

TEST(FtlBss, LookupErrors) {
    struct Case {
        std::vector<fx::HunkSpec> hunks;
        std::string message;
    };
    // With no BSS the error names type 0x0010; when present, only the first BSS is checked, so its
    // 39 bytes fail even though the second has 40.
    const std::vector<Case> cases = {
        {{{fx::code_type, 0, {}}}, "no hunk of type 0x0010 in module"},
        {{{fx::bss_type, 0, Bytes(39, 0)}, {fx::bss_type, 0, Bytes(40, 0)}},
         "hunk payload too short: need 40 bytes, have 39"},
    };
    for (const auto& c : cases) {
        const Bytes input = fx::assemble({}, c.hunks);
        auto ftl = Ftl::parse(input);
        ASSERT_TRUE(ftl);
        auto bss = ftl->bss();
        ASSERT_FALSE(bss);
        EXPECT_EQ(bss.error().message(), c.message);
    }
}

} // namespace
