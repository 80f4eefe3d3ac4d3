/*
 * Checks the two FTL entry points of vek_convert against modules built with the fixture builder.
 * ftl_info_json summarises a module as five JSON members, and ftl_roundtrip_ok gives a verdict on
 * whether the input writes back exactly. The summary tests fix the member order and the conditions
 * that turn checksums_ok false. The failure tests require the FtlFormat kind and the exact message
 * text from both calls, or else a verdict where only the summary fails. The last test depends on
 * the verdict being reached from the table lengths alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "support/ftl_builder.h"

namespace {

namespace fx = vek_fixtures::ftl;
using Bytes = std::vector<std::uint8_t>;

TEST(FtlInfoJson, WritesTheFiveMembersInOrder) {
    auto m = fx::sample_module();
    // 4294967295 is the largest 32-bit value, so the expected text shows the field printed
    // unsigned and in full.
    m.bss.bss_and_jump_mem_size = 4294967295u;
    m.bss.data_file_size = 0;
    auto info = vek_convert::ftl_info_json(fx::build_module(m));
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(*info, "{\n"
                     "  \"n_hunks\": 3,\n"
                     "  \"bss_and_jump_mem_size\": 4294967295,\n"
                     "  \"code_mem_size\": 800,\n"
                     "  \"data_file_size\": 0,\n"
                     "  \"checksums_ok\": true\n"
                     "}");
}

TEST(FtlInfoJson, AnyChecksumNotOkMakesItFalse) {
    const auto m = fx::sample_module();
    auto h = fx::module_hunks(m);
    Bytes bad_header = fx::build_module(m);
    // The "header FAIL" case depends on this flip of the low bit of byte 14: the summary must
    // still parse but report a failed check.
    bad_header[14] ^= 1;
    // n_hunks as stored, not recounted: the table then holds one entry less.
    fx::HeaderFields fewer;
    // The assembled table still has three entries but stores a count of 2, and the summary echoes
    // the stored 2.
    fewer.n_hunks = 2;
    struct Case {
        const char* what;
        Bytes input;
        std::string n_hunks;
    };
    const std::vector<Case> cases = {
        {"header FAIL", bad_header, "3"},
        {"no DATA hunk: n/a", fx::assemble({}, {h[0], h[1]}), "2"},
        {"CODE of another length: n/a", fx::assemble({}, {h[0], {fx::code_type, 0, {1, 2}}, h[2]}), "3"},
        {"stored count below the table", fx::assemble(fewer, h), "2"},
    };
    for (const auto& c : cases) {
        auto info = vek_convert::ftl_info_json(c.input);
        ASSERT_TRUE(info) << c.what << ": " << info.error().message();
        EXPECT_NE(info->find("\"n_hunks\": " + c.n_hunks + ",\n"), std::string::npos) << c.what;
        EXPECT_NE(info->find("\"checksums_ok\": false\n}"), std::string::npos) << c.what;
    }
}

TEST(FtlRoads, FailuresShowTheComponentText) {
    const auto h = fx::module_hunks(fx::sample_module());
    Bytes short_bss = h[0].payload;
    // 39 bytes is one short of the 40 that the expected message below demands.
    short_bss.resize(39);
    struct Case {
        const char* what;
        Bytes input;
        std::string info_error;
        std::string roundtrip_error; // empty: the verdict is given
    };
    const std::vector<Case> cases = {
        {"empty", {}, "bad magic: not an FTL structure", "bad magic: not an FTL structure"},
        {"cut header",
         {0x61, 0x60, 0x00},
         "failed to fill whole buffer\nWhile parsing field 'checksum' in CommonHeader",
         "failed to fill whole buffer\nWhile parsing field 'checksum' in CommonHeader"},
        {"no BSS", fx::assemble({}, {h[1], h[2]}), "no hunk of type 0x0010 in module", ""},
        {"short BSS", fx::assemble({}, {{fx::bss_type, 0, short_bss}}),
         "hunk payload too short: need 40 bytes, have 39", ""},
    };
    for (const auto& c : cases) {
        auto info = vek_convert::ftl_info_json(c.input);
        ASSERT_FALSE(info) << c.what;
        EXPECT_EQ(info.error().kind(), vek_convert::ConvertError::Kind::FtlFormat) << c.what;
        EXPECT_EQ(info.error().message(), c.info_error) << c.what;
        auto verdict = vek_convert::ftl_roundtrip_ok(c.input);
        // An empty expected roundtrip error means the verdict call succeeds and says true, even
        // though the summary fails on the missing or short BSS hunk.
        if (c.roundtrip_error.empty()) {
            ASSERT_TRUE(verdict) << c.what;
            EXPECT_TRUE(*verdict) << c.what;
        } else {
            ASSERT_FALSE(verdict) << c.what;
            EXPECT_EQ(verdict.error().message(), c.roundtrip_error) << c.what;
        }
    }
    // A payload that ends past the input.
    Bytes outside = fx::assemble({}, {{fx::bss_type, 0, Bytes(40, 0)}});
    // A 20-byte header plus one 12-byte entry puts the payload at 32, and 40 bytes end at 72;
    // dropping the last byte leaves a 71-byte file.
    outside.pop_back();
    for (const auto& message : {vek_convert::ftl_info_json(outside).error().message(),
                                vek_convert::ftl_roundtrip_ok(outside).error().message()})
        EXPECT_EQ(message, "hunk 0: bytes 32..72 outside file of 71 bytes");
}

TEST(FtlRoundtrip, OverlappingPayloadsAreAnsweredWithoutWritingThemOut) {
    // 65535 entries that all cover the whole input would write out gigabytes;
    // the verdict is 0 from the lengths alone.
    const std::size_t n = 65535;
    // len = 20 + 12 * 65535 = 786440, which is the header plus the table and nothing else; writing
    // out every entry's payload would come to about 51.5 billion bytes.
    const std::size_t len = 20 + 12 * n;
    Bytes input = fx::header_bytes({}, static_cast<std::uint16_t>(n), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = fx::table_entry(0x20, 0, 0, static_cast<std::uint32_t>(len));
        input.insert(input.end(), e.begin(), e.end());
    }
    auto verdict = vek_convert::ftl_roundtrip_ok(input);
    ASSERT_TRUE(verdict) << verdict.error().message();
    // The overlap gives a false verdict, not an error.
    EXPECT_FALSE(*verdict);
}

} // namespace
