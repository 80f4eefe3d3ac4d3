// The music and resource fork roads of the dispatch layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "support/resfork_builder.h"

namespace {

namespace fx = vek_fixtures::resfork;
using Bytes = std::vector<std::uint8_t>;
using vek_convert::ConvertError;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The four characters are packed with the first in the high byte. The byte-reversed 0x20646E73 is
// expected not to match, and 0x534F4E47 below packs 'SONG' the same way.
constexpr std::uint32_t snd_type = 0x736E6420; // 'snd '

// Rows follow the parsed fork's order, so 'snd ' 129 comes before 'SONG' though it was built after
// it. Quotes and the newline are JSON-escaped, bytes that are not valid UTF-8 become the
// replacement character in type codes and names alike, and payload_len counts bytes (70000).
TEST(ResforkListJson, WritesOneRowPerResourceInForkOrder) {
    const auto fork = fx::build_fork(std::vector<fx::Resource>{
        {"snd ", 128, bytes("Flute \"1\""), {1, 2, 3}},
        {"SONG", -1, std::nullopt, {}},
        {"snd ", 129, Bytes{0xA9, 'C'}, Bytes(70000, 0)},
        {std::string("\xA9xy\n"), 5, Bytes{0xE2, 0x82}, {1}},
    });
    // The listing unwraps the fork from AppleDouble before reading it.
    auto listed = vek_convert::resfork_list_json(fx::apple_double({fx::AppleDoubleEntry{2, fork.bytes}}));
    ASSERT_TRUE(listed) << listed.error().message();
    EXPECT_EQ(*listed, "[\n"
                       "  {\n"
                       "    \"type_code\": \"snd \",\n"
                       "    \"id\": 128,\n"
                       "    \"name\": \"Flute \\\"1\\\"\",\n"
                       "    \"payload_len\": 3\n"
                       "  },\n"
                       "  {\n"
                       "    \"type_code\": \"snd \",\n"
                       "    \"id\": 129,\n"
                       "    \"name\": \"\xEF\xBF\xBD"
                       "C\",\n"
                       "    \"payload_len\": 70000\n"
                       "  },\n"
                       "  {\n"
                       "    \"type_code\": \"SONG\",\n"
                       "    \"id\": -1,\n"
                       "    \"name\": null,\n"
                       "    \"payload_len\": 0\n"
                       "  },\n"
                       "  {\n"
                       "    \"type_code\": \"\xEF\xBF\xBDxy\\n\",\n"
                       "    \"id\": 5,\n"
                       "    \"name\": \"\xEF\xBF\xBD\",\n"
                       "    \"payload_len\": 1\n"
                       "  }\n"
                       "]");
}

// A fork with no rows gives "[]" with no line breaks.
TEST(ResforkListJson, EmptyForkIsAnEmptyArray) {
    auto listed = vek_convert::resfork_list_json(fx::build_fork({}).bytes);
    ASSERT_TRUE(listed) << listed.error().message();
    EXPECT_EQ(*listed, "[]");
}

// Empty and 15-byte inputs both fail the 16-byte header check. Both roads map that failure to
// MusicFormat and keep the parser's message, byte count included.
TEST(ResforkRoads, FailuresShowTheMusicText) {
    for (const auto& input : {Bytes{}, Bytes(15, 0)}) {
        const std::string text =
            "input ended before 16 bytes were available (got " + std::to_string(input.size()) + ")";
        auto listed = vek_convert::resfork_list_json(input);
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error().kind(), ConvertError::Kind::MusicFormat);
        EXPECT_EQ(listed.error().message(), text);
        auto extracted = vek_convert::resfork_extract(input, snd_type, 128);
        ASSERT_FALSE(extracted);
        EXPECT_EQ(extracted.error().kind(), ConvertError::Kind::MusicFormat);
        EXPECT_EQ(extracted.error().message(), text);
    }
}

// The fork is wrapped in MacBinary with a data fork. Of the duplicate 'snd ' 128 entries the first
// is returned, and an empty payload counts as found, not as an error.
TEST(ResforkExtract, FindsByTypeAndId) {
    const auto fork = fx::build_fork({
        {"SONG", 128, std::nullopt, {7}},
        {"snd ", -1, std::nullopt, {1, 2}},
        {"snd ", 128, std::nullopt, {3, 4, 5}},
        {"snd ", 128, std::nullopt, {6}},
        {"snd ", 0, std::nullopt, {}},
    });
    const Bytes input = fx::macbinary(fork.bytes, bytes("data fork"));
    struct Case {
        std::uint32_t type;
        std::int16_t id;
        Bytes payload;
    };
    const std::vector<Case> found = {
        {snd_type, 128, {3, 4, 5}}, {snd_type, -1, {1, 2}}, {0x534F4E47, 128, {7}}, {snd_type, 0, {}}};
    for (const auto& c : found) {
        auto got = vek_convert::resfork_extract(input, c.type, c.id);
        ASSERT_TRUE(got) << c.type << " " << c.id << ": " << got.error().message();
        EXPECT_EQ(*got, c.payload) << c.type << " " << c.id;
    }
    // 'snd ' with its bytes the other way round, and ids that no resource has.
    for (const auto& [t, id] : std::vector<std::pair<std::uint32_t, std::int16_t>>{
             {0x20646E73, 128}, {snd_type, 127}, {0x534F4E47, -1}}) {
        auto got = vek_convert::resfork_extract(input, t, id);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), ConvertError::Kind::ResourceNotFound);
        EXPECT_EQ(got.error().message(), "resource not found for the requested (type, id)");
    }
}

} // namespace
