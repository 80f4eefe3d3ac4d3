/*
 * Tests the JSON pull reader on its own, without record types. `check_document` validates a whole
 * text, and its messages name what was expected and give line and column. Other tests cover the
 * nesting limit and how `number()` classes a value, with `describe_number` as the text messages
 * quote. The last test walks a document through `begin_object`, `next_key`, `begin_array`,
 * `next_item`, the value readers, `skip_value` and `finish`, in the order the reader needs them
 * called.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/json/reader.h"
#include "support/json/record.h"

namespace {

using vek::json::Error;

// The message of reading `text` as one document of any JSON, or "ok".
std::string check(std::string_view text) {
    // Collapses a success to "ok" so a table can hold either outcome as one string.
    auto r = vek::json::check_document(text);
    return r ? "ok" : r.error().message();
}

TEST(JsonReader, SyntaxErrorsNameWhatWasExpectedAndWhere) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trUe", "expected ident at line 1 column 3"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xE2\x82\"", "invalid unicode code point at line 1 column 2"},
        {"[\n1,\n\n  x]", "expected value at line 4 column 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check(c.text), c.message) << c.text;
    }
}

// "1e-400" is accepted although it underflows, unlike "1e400", which fails as out of range.
// "18446744073709551616", one past the u64 maximum, is still a valid number.
TEST(JsonReader, AcceptsWellFormedDocuments) {
    const std::string_view cases[] = {
        "0",
        "-0",
        "-1.5e-3",
        "1E+2",
        "1e-400",
        "18446744073709551616",
        "true",
        "false",
        "null",
        "\"\"",
        " \t\r\n{ \"a\" : [ 1 , { } , [ ] , \"x\" ] } \n",
        "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\uD83D\\uDE00 \xC3\xA9 \x7F\"",
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check(c), "ok") << c;
    }
}

TEST(JsonReader, AllowsExactly127OpenBrackets) {
    // Even depths open "[" and odd depths open `{"k":`, and the closers are added from the deepest
    // outward, so each one matches its opener.
    const auto nested = [](std::size_t depth) {
        std::string s;
        for (std::size_t i = 0; i < depth; ++i)
            s += i % 2 ? "{\"k\":" : "[";
        for (std::size_t i = depth; i-- > 0;)
            s += i % 2 ? "}" : "]";
        return s;
    };
    EXPECT_EQ(check(nested(127)), "ok");
    const std::string deep = nested(128);
    // The 128th bracket is a "{" after 64 "[" and 63 "{\"k\":" (379 bytes).
    EXPECT_EQ(check(deep), "recursion limit exceeded at line 1 column 380");
    // Depth is about brackets open at once, not about their number.
    std::string wide = "[";
    // Builds 301 empty lists side by side in one list, so at most two brackets are open at any
    // time.
    for (int i = 0; i < 300; ++i)
        wide += "[],";
    wide += "[]]";
    EXPECT_EQ(check(wide), "ok");
}

// Integers up to the u64 maximum are Unsigned, and negatives down to the i64 minimum are Negative;
// one step past either limit gives Float, shown rounded. "-0", "7.0" and "7e0" are Float too, so a
// fraction or exponent always gives Float even when the value is whole.
TEST(JsonReader, NumbersAreClassified) {
    struct Case {
        std::string_view text;
        vek::json::Number::Kind kind;
        std::string_view shown;
    };
    using K = vek::json::Number::Kind;
    const Case cases[] = {
        {"0", K::Unsigned, "integer `0`"},
        {"18446744073709551615", K::Unsigned, "integer `18446744073709551615`"},
        {"18446744073709551616", K::Float, "floating point `18446744073709552000.0`"},
        {"-1", K::Negative, "integer `-1`"},
        {"-9223372036854775808", K::Negative, "integer `-9223372036854775808`"},
        {"-9223372036854775809", K::Float, "floating point `-9223372036854776000.0`"},
        {"-0", K::Float, "floating point `-0.0`"},
        {"7.0", K::Float, "floating point `7.0`"},
        {"7e0", K::Float, "floating point `7.0`"},
        {"1.5", K::Float, "floating point `1.5`"},
        {"1e-400", K::Float, "floating point `0.0`"},
    };
    for (const auto& c : cases) {
        vek::json::Reader r(c.text);
        // Reads one number from the start of the text; no end-of-document check is made here.
        auto n = r.number();
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(n->kind, c.kind) << c.text;
        EXPECT_EQ(vek::json::describe_number(*n), c.shown);
    }
}

TEST(JsonReader, PullsKeysItemsAndStrings) {
    vek::json::Reader r(R"({"na\u006De": ["x\ny", 5, true, null], "next": {}})");
    ASSERT_TRUE(r.begin_object());
    auto key = r.next_key();
    // `next_key` returns a result that holds an optional key: the first test is for no error, the
    // second that a key was found rather than the object's end.
    ASSERT_TRUE(key && *key);
    EXPECT_EQ(**key, "name");
    ASSERT_TRUE(r.begin_array());
    ASSERT_TRUE(*r.next_item());
    EXPECT_EQ(*r.string(), "x\ny");
    ASSERT_TRUE(*r.next_item());
    EXPECT_EQ(r.number()->u, 5u);
    ASSERT_TRUE(*r.next_item());
    EXPECT_TRUE(*r.boolean());
    ASSERT_TRUE(*r.next_item());
    EXPECT_TRUE(r.null());
    EXPECT_FALSE(*r.next_item());
    EXPECT_EQ(**r.next_key(), "next");
    // `skip_value` passes over the empty object without the caller opening it.
    EXPECT_TRUE(r.skip_value());
    EXPECT_FALSE(*r.next_key());
    // Depth is back to zero only after the outer object's end has been read by `next_key`;
    // `finish` then checks that nothing follows.
    EXPECT_EQ(r.depth(), 0u);
    EXPECT_TRUE(r.finish());
}

} // namespace
