/*
 * Tests vek::json::Writer by writing the same value through it and through nlohmann::ordered_json,
 * then comparing the text with dump(2) byte for byte. write_tree walks an ordered_json tree and
 * makes the matching writer calls. The helper builders produce deep nesting, long mixed strings
 * and every byte below 0x80, aimed at the writer's indentation and escaping paths. Other tests
 * check appending to existing text, every integer width, whole-array numbers(), replacement of
 * ill-formed UTF-8, what the output holds when a writer is destroyed, and that misuse throws
 * vek::InternalFailure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/internal_failure.h"
#include "support/json/writer.h"

namespace {

using nlohmann::ordered_json;

// Drives our writer through the same value as the nlohmann tree.
void write_tree(vek::json::Writer& w, const ordered_json& v) {
    // The recursion mirrors the tree. Floats have no case and reach default, and FAIL there only
    // returns from this helper, so the calling test records the failure and goes on.
    switch (v.type()) {
    case ordered_json::value_t::object:
        w.begin_object();
        // items() of an ordered_json yields keys in insertion order, the order dump(2) prints, so
        // both outputs list members alike.
        for (const auto& [k, item] : v.items()) {
            w.key(k);
            write_tree(w, item);
        }
        w.end_object();
        break;
    case ordered_json::value_t::array:
        w.begin_array();
        for (const auto& item : v)
            write_tree(w, item);
        w.end_array();
        break;
    case ordered_json::value_t::string:
        w.string(v.get_ref<const std::string&>());
        break;
    case ordered_json::value_t::number_unsigned:
        w.number(v.get<std::uint64_t>());
        break;
    case ordered_json::value_t::number_integer:
        w.number(v.get<std::int64_t>());
        break;
    case ordered_json::value_t::boolean:
        w.boolean(v.get<bool>());
        break;
    case ordered_json::value_t::null:
        w.null();
        break;
    default:
        FAIL() << "no such value in the table";
    }
}

// Deep enough that indentation outgrows the writer's fast path.
ordered_json deeply_nested(int depth) {
    // Even i wraps the value in an object {"k": v, "n": i} and odd i in an array [v, i]. With
    // depth 2 the result is [{"k": [1, "x"], "n": 0}, 1].
    ordered_json v = ordered_json::array({1, "x"});
    for (int i = 0; i < depth; ++i)
        v = i % 2 ? ordered_json::array({v, i}) : ordered_json{{"k", v}, {"n", i}};
    return v;
}

// Longer than the writer's staging buffer, with escapes and multi-byte
// sequences falling across its internal piece boundaries.
std::string long_mixed_string() {
    std::string s;
    // Each round adds 15 plain bytes. Then it adds a multi-byte sequence, or on every third round
    // from 0 a backslash and a quote that both need escaping. Last comes a newline, or on every
    // seventh round a four-byte sequence and a 0x01 control byte. The loop stops once at least
    // 70000 bytes are in.
    for (int i = 0; s.size() < 70000; ++i) {
        s += "plain text run ";
        s += i % 3 ? "\xE2\x82\xAC" : "\\\"";
        s += i % 7 ? "\n" : "\xF0\x9F\x98\x80\x01";
    }
    return s;
}

// All 128 bytes from 0 through 0x7F, the NUL included, because push_back keeps embedded zeros, so
// every control character appears once.
std::string every_byte_below_0x80() {
    std::string s;
    for (int c = 0; c < 0x80; ++c)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(JsonWriter, MatchesNlohmannPrettyDump) {
    const std::string multibyte = "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xE3\x81\x82";
    const ordered_json cases[] = {
        ordered_json::object(),
        ordered_json::array(),
        nullptr,
        true,
        false,
        0,
        std::numeric_limits<std::uint64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        every_byte_below_0x80(),
        "\x7F quote\" backslash\\ slash/ " + multibyte,
        ordered_json::parse(R"({"z": 1, "a": [], "m": {}, "b": [1, [2, [3, {}]], {"x": null}],
                               "c": {"d": {"e": [true, false, -5]}}})"),
        ordered_json::parse(R"([[], {}, [[]], [{}], "", {"": ""}])"),
        ordered_json::parse(R"({"key\nwith\u0001controls\"": "v"})"),
        deeply_nested(90),
        long_mixed_string(),
        ordered_json::array({std::string(100000, 'a'), std::string(9000, '\n')}),
    };
    // Each case gets a fresh output and writer. complete() must report the one top-level value as
    // finished, and the compact dump after << names the failing case.
    for (const auto& value : cases) {
        std::string out;
        vek::json::Writer w(out);
        write_tree(w, value);
        EXPECT_TRUE(w.complete());
        EXPECT_EQ(out, value.dump(2)) << value.dump();
    }
}

TEST(JsonWriter, AppendsToExistingTextAndWritesAllIntegerWidths) {
    // The writer appends, so "prefix:" stays in front of the array.
    std::string out = "prefix:";
    vek::json::Writer w(out);
    w.begin_array();
    // One value per integer type, each at an extreme of its type, so any change of width or sign
    // would show in the text.
    w.number(std::uint8_t{255});
    w.number(std::int8_t{-128});
    w.number(std::uint16_t{65535});
    w.number(std::int16_t{-32768});
    w.number(4294967295u);
    w.number(-1);
    w.number(std::uint64_t{18446744073709551615u});
    w.end_array();
    EXPECT_EQ(
        out,
        "prefix:[\n  255,\n  -128,\n  65535,\n  -32768,\n  4294967295,\n  -1,\n  18446744073709551615\n]");
}

// Integers at the edges of each digit count, alone and as whole arrays
// (written in one loop) at depths on both sides of the fast indentation.
TEST(JsonWriter, IntegersMatchNlohmannAtEveryDigitCount) {
    std::vector<std::int64_t> values = {std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max()};
    // p runs 1, 10, ... up to 10^18 and stops there, since 10^19 would overflow int64. At p = 1000
    // the values are 999, 1000, 1001 and their negatives, the edges where the digit count changes.
    // At p = 1 they are 0, 1, 2, 0, -1, -2.
    for (std::int64_t p = 1;; p *= 10) {
        for (const std::int64_t v : {p - 1, p, p + 1})
            values.insert(values.end(), {v, -v});
        if (p == 1'000'000'000'000'000'000) break;
    }
    for (const std::int64_t v : values) {
        std::string out;
        // A lone number is a complete top-level document, so a temporary writer is enough and the
        // output is just the digits.
        vek::json::Writer(out).number(v);
        EXPECT_EQ(out, ordered_json(v).dump(2));
    }
    const std::vector<std::uint64_t> unsigned_values = {0,
                                                        9,
                                                        10,
                                                        999,
                                                        1000,
                                                        65535,
                                                        999999,
                                                        1000000,
                                                        999999999,
                                                        1000000000,
                                                        std::numeric_limits<std::uint64_t>::max()};
    // expected wraps the unsigned list in depth one-element arrays. The writer gets the same
    // number of begin_array calls around a single numbers() call.
    for (const int depth : {0, 1, 14, 15, 16, 40}) {
        ordered_json expected = unsigned_values;
        for (int i = 0; i < depth; ++i)
            expected = ordered_json::array({expected});
        std::string out;
        vek::json::Writer w(out);
        for (int i = 0; i < depth; ++i)
            w.begin_array();
        w.numbers(std::span<const std::uint64_t>(unsigned_values));
        for (int i = 0; i < depth; ++i)
            w.end_array();
        EXPECT_EQ(out, expected.dump(2)) << depth;
    }
    std::string out;
    vek::json::Writer w(out);
    w.begin_object();
    w.key("empty");
    // An empty span still gives "[]" on one line, while a single element goes on its own indented
    // line, as dump(2) prints them.
    w.numbers(std::span<const std::int16_t>());
    w.key("one");
    w.numbers(std::span<const std::int8_t>(std::vector<std::int8_t>{-128}));
    w.end_object();
    EXPECT_EQ(out, "{\n  \"empty\": [],\n  \"one\": [\n    -128\n  ]\n}");
}

// Strings and keys of every short length with one byte that needs care at
// every place: the word-at-a-time checks must see it wherever it falls.
TEST(JsonWriter, FindsTheByteThatNeedsCareAnywhereInShortText) {
    // Each special text is placed at every offset where it fits in a run of 'a' from 1 to 40
    // bytes. The two-byte text only fits from length 2 on.
    for (const std::string_view special : {"\"", "\\", "\n", "\x01", "\x1F", "\x7F", "\xC3\xA9"}) {
        for (std::size_t len = 1; len <= 40; ++len) {
            for (std::size_t at = 0; at + special.size() <= len; ++at) {
                std::string text(len, 'a');
                text.replace(at, special.size(), special);
                // The same text is both key and value, so key writing and string writing are each
                // checked.
                const ordered_json value = ordered_json::object({{text, text}});
                std::string out;
                vek::json::Writer w(out);
                write_tree(w, value);
                EXPECT_EQ(out, value.dump(2)) << len << " " << at;
            }
        }
    }
}

TEST(JsonWriter, OutputHoldsExactlyTheTextOnceTheDocumentEnds) {
    std::string out;
    {
        vek::json::Writer w(out);
        w.begin_array();
        w.string("x");
        w.end_array();
        // The finished text is already in out when end_array returns, before the writer is
        // destroyed.
        EXPECT_EQ(out, "[\n  \"x\"\n]");
        // Moving the finished text away leaves nothing for the writer to do.
        const std::string taken = std::move(out);
        out.clear();
    }
    // Destroying the writer after its text was moved away writes nothing back into out.
    EXPECT_EQ(out, "");
    {
        vek::json::Writer w(out);
        w.begin_object();
        w.key("k");
    }
    // A writer destroyed mid-document leaves exactly the text written so far, ending after the
    // key's colon and space, with nothing closed.
    EXPECT_EQ(out, "{\n  \"k\": ");
}

TEST(JsonWriter, ReplacesIllFormedUtf8ByReplacementCharacter) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each literal is split where a following hex letter such as b would otherwise extend the \x
    // escape. Each ill-formed part becomes one replacement sequence inside the quotes.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        // A truncated three-byte sequence is one maximal subpart.
        {"\xE2\x82"
         "x",
         "\"\xEF\xBF\xBDx\""},
        // An encoded surrogate is three separate ill-formed bytes.
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        std::string out;
        vek::json::Writer w(out);
        w.string(c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(JsonWriter, MisuseIsAnInternalFailure) {
    // A value in an object with no key, a key or end_object inside an array, and a second
    // top-level value each throw. Each block starts a fresh writer on the same out.
    std::string out;
    {
        vek::json::Writer w(out);
        w.begin_object();
        EXPECT_THROW(w.number(1), vek::InternalFailure);
    }
    {
        vek::json::Writer w(out);
        w.begin_array();
        EXPECT_THROW(w.key("k"), vek::InternalFailure);
        EXPECT_THROW(w.end_object(), vek::InternalFailure);
    }
    {
        vek::json::Writer w(out);
        w.null();
        EXPECT_THROW(w.null(), vek::InternalFailure);
    }
}

} // namespace
