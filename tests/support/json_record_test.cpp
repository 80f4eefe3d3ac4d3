/*
 * Tests how records, enumerations, optionals, fixed arrays, vectors and custom-form types map to
 * JSON. A record lists its members with `fields()` and is read either as an object keyed by name
 * or as an array in that order. Enumerations take names from an `EnumNames` specialization, and a
 * type with `json_write`/`json_read` replaces the default form. `to_text` writes records as
 * indented objects in declaration order, and what it writes reads back equal. `outcome` reduces a
 * read to "ok" or the message, and `expect_outcomes` runs a table of these.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/record.h"

namespace {

struct Door {
    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;
    static constexpr std::string_view record_name = "Door";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
    }
    // The defaulted equality lets tests compare a read record with an expected one field by field.
    bool operator==(const Door&) const = default;
};

// Mixes u16 and u8 fields, so in array form each position is checked against its own width: the
// third element must fit a u8.
struct Missile {
    std::uint16_t next_oid = 0;
    std::uint16_t projectile_object = 0;
    std::uint8_t range_remaining = 0;
    std::uint8_t damage_remaining = 0;
    std::uint16_t event_index = 0;
    static constexpr std::string_view record_name = "Missile";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("projectile_object", self.projectile_object);
        visit("range_remaining", self.range_remaining);
        visit("damage_remaining", self.damage_remaining);
        visit("event_index", self.event_index);
    }
    bool operator==(const Missile&) const = default;
};

// These enumerations have no JSON form of their own; the `EnumNames` specializations below give
// them their names.
enum class ByteOrder { Little, Big };
enum class Variant { DosRetail, MacRetail, DosBetaV09 };

} // namespace

// `name` appears in type-mismatch messages ("expected enum ByteOrder"), and `variants` pairs each
// value with its exact spelling. Matching is case-sensitive, so "little" is rejected.
template <> struct vek::json::EnumNames<ByteOrder> {
    static constexpr std::string_view name = "ByteOrder";
    static constexpr std::array variants{std::pair{ByteOrder::Little, std::string_view("Little")},
                                         std::pair{ByteOrder::Big, std::string_view("Big")}};
};
template <> struct vek::json::EnumNames<Variant> {
    static constexpr std::string_view name = "SaveVariant";
    // With three variants the message lists them as "one of `DosRetail`, `MacRetail`,
    // `DosBetaV09`", where two variants read "`Little` or `Big`".
    static constexpr std::array variants{std::pair{Variant::DosRetail, std::string_view("DosRetail")},
                                         std::pair{Variant::MacRetail, std::string_view("MacRetail")},
                                         std::pair{Variant::DosBetaV09, std::string_view("DosBetaV09")}};
};

namespace {

// A header whose optional member sits before a required one.
struct Header {
    std::uint16_t flag = 0;
    std::optional<std::string> save_name;
    std::string save_name_raw;
    static constexpr std::string_view record_name = "HeaderJson";
    // Written objects leave out an empty optional member: the written header below has no
    // `save_name` key.
    static constexpr bool json_omit_empty = true;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("flag", self.flag);
        // In array form this optional member cannot be dropped, because a required member follows
        // it; null stands for its absence.
        visit("save_name", self.save_name);
        visit("save_name_raw", self.save_name_raw);
    }
    bool operator==(const Header&) const = default;
};

// A document with optional members at the end, written as null when empty.
struct Document {
    std::string format;
    std::uint32_t schema_version = 0;
    ByteOrder byte_order = ByteOrder::Little;
    // A fixed array must have exactly three elements. Two fail as "invalid length 2", and a fourth
    // is reported as trailing characters at its first byte.
    std::array<std::uint16_t, 3> counts{};
    std::vector<Door> doors;
    std::vector<std::int16_t> deltas;
    bool flag = false;
    std::optional<Header> header;
    std::optional<std::vector<std::uint8_t>> bytes;
    static constexpr std::string_view record_name = "Document";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("format", self.format);
        visit("schema_version", self.schema_version);
        visit("byte_order", self.byte_order);
        visit("counts", self.counts);
        visit("doors", self.doors);
        visit("deltas", self.deltas);
        visit("flag", self.flag);
        visit("header", self.header);
        visit("bytes", self.bytes);
    }
    bool operator==(const Document&) const = default;
};

// A type with its own form: a pair written as "a:b".
struct Pair {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    // The pair is written as one string: a = 3 and b = 4 become "3:4".
    static void json_write(vek::json::Writer& w, const Pair& p) {
        w.string(std::to_string(p.a) + ":" + std::to_string(p.b));
    }
    // Reads a string, splits it at the first colon and converts each side to u16. Without a colon,
    // `error_here` reports at the reader's current position: column 13, the closing quote of "34".
    static vek::json::ReadResult<Pair> json_read(vek::json::Reader& r) {
        auto s = r.string();
        // A read failure, such as a value that is not a string, is passed on unchanged.
        if (!s) return vek::unexpected(std::move(s).error());
        const auto colon = s->find(':');
        if (colon == std::string_view::npos) {
            return vek::unexpected(r.error_here(vek::json::Error::Kind::InvalidValue, "expected a:b"));
        }
        return Pair{static_cast<std::uint16_t>(std::stoi(std::string(s->substr(0, colon)))),
                    static_cast<std::uint16_t>(std::stoi(std::string(s->substr(colon + 1))))};
    }
    bool operator==(const Pair&) const = default;
};

// Wraps Pair in a record, so the hooks run as a member of an object.
struct WithPair {
    Pair pair;
    static constexpr std::string_view record_name = "WithPair";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("pair", self.pair);
    }
};

// One field per integer width, so each array position in the table tests one type's limits.
struct Widths {
    std::uint8_t u8 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    static constexpr std::string_view record_name = "Widths";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("u8", self.u8);
        visit("u32", self.u32);
        visit("u64", self.u64);
        visit("i8", self.i8);
        visit("i16", self.i16);
        visit("i32", self.i32);
        visit("i64", self.i64);
    }
};

// Unlike the helper of the same name in the fast-path tests, this one gives only "ok" without the
// values read.
template <class T> std::string outcome(std::string_view text) {
    auto r = vek::json::from_text<T>(text);
    return r ? "ok" : r.error().message();
}

struct Case {
    std::string_view text;
    std::string_view outcome;
};

// The array is taken by reference so its length N is deduced; each failure names the input text.
template <class T, std::size_t N> void expect_outcomes(const Case (&cases)[N]) {
    for (const auto& c : cases) {
        EXPECT_EQ(outcome<T>(c.text), c.outcome) << c.text;
    }
}

// Objects accept any key order and pass over unknown keys, even repeated ones, although their
// values are still checked for syntax. Key matching is exact, so "Next_oid" is unknown, and the
// missing field is reported at the closing brace. Arrays must have exactly two elements: fewer
// gives "invalid length", and a third element is reported as trailing characters. A value of the
// wrong kind is named in the message, e.g. "unit value" for null.
TEST(JsonRecord, DoorFollowsTheReadingRules) {
    const Case cases[] = {
        {R"({"attributes": 7, "next_oid": 12})", "ok"},
        {"[12, 7]", "ok"},
        {R"({"next_oid": 12, "x": {"deep": [1, {"y": null}]}, "attributes": 7, "x": "again"})", "ok"},
        {R"({"next_oid": 12, "next_oid": 12, "attributes": 7})",
         "duplicate field `next_oid` at line 1 column 27"},
        // The duplicate is reported at the key, before its broken value.
        {R"({"next_oid": 1, "next_oid": ])", "duplicate field `next_oid` at line 1 column 26"},
        {"{}", "missing field `next_oid` at line 1 column 2"},
        {R"({"next_oid": 1})", "missing field `attributes` at line 1 column 15"},
        {R"({"Next_oid": 1, "attributes": 2})", "missing field `next_oid` at line 1 column 32"},
        {R"({"next_\u006fid": 1, "attributes": 2})", "ok"},
        // An unknown key's value is still checked.
        {R"({"next_oid": 1, "attributes": 2, "x": [1,]})", "trailing comma at line 1 column 42"},
        {"[]", "invalid length 0, expected struct Door with 2 elements at line 1 column 2"},
        {"[12]", "invalid length 1, expected struct Door with 2 elements at line 1 column 4"},
        {"[12, 7, 0]", "trailing characters at line 1 column 9"},
        {"[12, 7,]", "trailing comma at line 1 column 8"},
        {"[12, 7 0]", "trailing characters at line 1 column 8"},
        {"5", "invalid type: integer `5`, expected struct Door at line 1 column 1"},
        {R"("door")", "invalid type: string \"door\", expected struct Door at line 1 column 6"},
        {"true", "invalid type: boolean `true`, expected struct Door at line 1 column 4"},
        {"null", "invalid type: unit value, expected struct Door at line 1 column 4"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[12, 7] x", "trailing characters at line 1 column 9"},
        {R"({"next_oid": 1, "attributes": 65535})", "ok"},
        {R"({"next_oid": 1, "attributes": 65536})",
         "invalid value: integer `65536`, expected u16 at line 1 column 35"},
        {R"({"next_oid": 1, "attributes": -1})",
         "invalid value: integer `-1`, expected u16 at line 1 column 32"},
        {R"({"next_oid": 1, "attributes": -0})",
         "invalid type: floating point `-0.0`, expected u16 at line 1 column 32"},
        {R"({"next_oid": 1, "attributes": 7.0})",
         "invalid type: floating point `7.0`, expected u16 at line 1 column 33"},
        {R"({"next_oid": 1, "attributes": 7e0})",
         "invalid type: floating point `7.0`, expected u16 at line 1 column 33"},
        {R"({"next_oid": 1, "attributes": 99999999999999999999})",
         "invalid type: floating point `100000000000000000000.0`, expected u16 at line 1 column 50"},
        {R"({"next_oid": 1, "attributes": "7"})",
         "invalid type: string \"7\", expected u16 at line 1 column 33"},
        {R"({"next_oid": 1, "attributes": null})",
         "invalid type: unit value, expected u16 at line 1 column 34"},
        {R"({"next_oid": 1, "attributes": [7]})", "invalid type: sequence, expected u16 at line 1 column 30"},
    };
    expect_outcomes<Door>(cases);
    // The array form fills fields in `fields()` order, so [12, 7] gives next_oid 12 and attributes
    // 7.
    EXPECT_EQ(*vek::json::from_text<Door>("[12, 7]"), (Door{12, 7}));
    EXPECT_EQ(*vek::json::from_text<Door>(R"({"attributes": 7, "next_oid": 12})"), (Door{12, 7}));
}

// The first two rows hit each type's minimum and maximum, and the later rows go one past. A value
// beyond the u64 range, or below the i64 minimum, is read as a float, so it fails as "invalid
// type" rather than "invalid value". 1e400 fails as out of range before any width check.
TEST(JsonRecord, IntegersAreCheckedAgainstTheirWidth) {
    const Case cases[] = {
        {"[255, 4294967295, 18446744073709551615, -128, -32768, -2147483648, -9223372036854775808]", "ok"},
        {"[0, 0, 0, 127, 32767, 2147483647, 9223372036854775807]", "ok"},
        {"[256, 0, 0, 0, 0, 0, 0]", "invalid value: integer `256`, expected u8 at line 1 column 4"},
        {"[0, 4294967296, 0, 0, 0, 0, 0]",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 14"},
        {"[0, 0, -1, 0, 0, 0, 0]", "invalid value: integer `-1`, expected u64 at line 1 column 9"},
        {"[0, 0, 18446744073709551616, 0, 0, 0, 0]",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 27"},
        {"[0, 0, 0, 128, 0, 0, 0]", "invalid value: integer `128`, expected i8 at line 1 column 13"},
        {"[0, 0, 0, 0, -32769, 0, 0]", "invalid value: integer `-32769`, expected i16 at line 1 column 19"},
        {"[0, 0, 0, 0, 0, 2147483648, 0]",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 26"},
        {"[0, 0, 0, 0, 0, 0, 9223372036854775808]",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 38"},
        {"[0, 0, 0, 0, 0, 0, -9223372036854775809]",
         "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 39"},
        {"[0, 0, 0, 0, 0, 0, 1.5]", "invalid type: floating point `1.5`, expected i64 at line 1 column 22"},
        {"[0, 0, 0, 0, 0, 0, 1e400]", "number out of range at line 1 column 24"},
    };
    expect_outcomes<Widths>(cases);
    EXPECT_EQ(outcome<Missile>("[1, 2, 255, 255, 3]"), "ok");
    EXPECT_EQ(outcome<Missile>("[1, 2, 256, 255, 3]"),
              "invalid value: integer `256`, expected u8 at line 1 column 10");
}

// A variant reads from its name as a string, or from an object with one key whose value is null.
// Any other value fails with "expected unit". After that single key a closing brace is required,
// so a second key fails at its opening quote, column 15, as trailing characters. An empty object
// gives "expected value".
TEST(JsonRecord, EnumerationsReadByName) {
    const Case cases[] = {
        {R"("Little")", "ok"},
        {R"({"Big": null})", "ok"},
        {R"("little")", "unknown variant `little`, expected `Little` or `Big` at line 1 column 8"},
        {R"({"Middle": null})", "unknown variant `Middle`, expected `Little` or `Big` at line 1 column 9"},
        {R"({"Big": 1})", "invalid type: integer `1`, expected unit at line 1 column 9"},
        {R"({"Big": null, "Little": null})", "trailing characters at line 1 column 15"},
        {"{}", "expected value at line 1 column 2"},
        {"0", "invalid type: integer `0`, expected enum ByteOrder at line 1 column 1"},
    };
    expect_outcomes<ByteOrder>(cases);
    EXPECT_EQ(*vek::json::from_text<ByteOrder>(R"({"Big": null})"), ByteOrder::Big);
    EXPECT_EQ(
        outcome<Variant>(R"("Dos")"),
        "unknown variant `Dos`, expected one of `DosRetail`, `MacRetail`, `DosBetaV09` at line 1 column 5");
    // A variant is written as its quoted name, the string form of the two accepted forms.
    EXPECT_EQ(vek::json::to_text(Variant::MacRetail), R"("MacRetail")");
}

// An optional member may be absent from an object or given as null, but a value of the wrong kind
// is still an error. In array form, a Header cut short after its first element fails because the
// required `save_name_raw` is owed.
TEST(JsonRecord, OptionalMembersMayBeAbsentOrNull) {
    const Case header_cases[] = {
        {R"({"flag": 1, "save_name_raw": "AA=="})", "ok"},
        {R"({"flag": 1, "save_name": null, "save_name_raw": "AA=="})", "ok"},
        {R"({"flag": 1, "save_name": 5, "save_name_raw": "AA=="})",
         "invalid type: integer `5`, expected a string at line 1 column 26"},
        {R"([1, null, "AA=="])", "ok"},
        // The absent optional is passed over; the required member after it is owed.
        {"[1]", "invalid length 2, expected struct HeaderJson with 3 elements at line 1 column 3"},
    };
    expect_outcomes<Header>(header_cases);
    const Case document_cases[] = {
        {R"(["f", 1, "Big", [1, 2, 3], [], [-1], true])", "ok"},
        {R"(["f", 1, "Big", [1, 2, 3], [], [-1], true, null, null])", "ok"},
        {R"(["f", 1, "Big", [1, 2, 3], [], [-1], true, null, null, 0])",
         "trailing characters at line 1 column 56"},
        {R"(["f", 1, "Big", [1, 2, 3], [], [-1]])",
         "invalid length 6, expected struct Document with 9 elements at line 1 column 36"},
        {R"(["f", 1, "Big", [1, 2], [], [-1], true])",
         "invalid length 2, expected an array of length 3 at line 1 column 22"},
        {R"(["f", 1, "Big", [1, 2, 3, 4], [], [-1], true])", "trailing characters at line 1 column 27"},
        {R"(["f", 1, "Big", 5, [], [-1], true])",
         "invalid type: integer `5`, expected an array of length 3 at line 1 column 17"},
        {R"(["f", 1, "Big", [1, 2, 3], {}, [-1], true])",
         "invalid type: map, expected a sequence at line 1 column 27"},
        {R"(["f", 1, "Big", [1, 2, 3], [[1, 2], {"next_oid": 3, "attributes": 4}], [], false])", "ok"},
        {R"(["f", 1, "Big", [1, 2, 3], [], [], 1])",
         "invalid type: integer `1`, expected a boolean at line 1 column 36"},
    };
    expect_outcomes<Document>(document_cases);
}

// The document is written with two-space indents in `fields()` order. Header's empty `save_name`
// is left out because of `json_omit_empty`, while Document's empty `bytes` is written as null.
// Reading the text back must give an equal document, and writing that again must give the same
// text byte for byte.
TEST(JsonRecord, WritesDeclarationOrderAndReadsBack) {
    Document doc;
    doc.format = "vek-test";
    doc.schema_version = 1;
    doc.byte_order = ByteOrder::Big;
    doc.counts = {1, 2, 3};
    doc.doors = {Door{12, 7}};
    doc.deltas = {-1, 2};
    doc.flag = true;
    doc.header = Header{5, std::nullopt, "AA=="};
    const std::string text = vek::json::to_text(doc);
    EXPECT_EQ(text, R"({
  "format": "vek-test",
  "schema_version": 1,
  "byte_order": "Big",
  "counts": [
    1,
    2,
    3
  ],
  "doors": [
    {
      "next_oid": 12,
      "attributes": 7
    }
  ],
  "deltas": [
    -1,
    2
  ],
  "flag": true,
  "header": {
    "flag": 5,
    "save_name_raw": "AA=="
  },
  "bytes": null
})");
    auto back = vek::json::from_text<Document>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, doc);
    EXPECT_EQ(vek::json::to_text(*back), text);
}

TEST(JsonRecord, TypesMayBringTheirOwnForm) {
    // The member's value is a JSON string, which `json_read` turns into a Pair.
    auto got = vek::json::from_text<WithPair>(R"({"pair": "3:4"})");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->pair, (Pair{3, 4}));
    // Writing goes through `json_write`, so the pair stays in its "a:b" form inside the record.
    EXPECT_EQ(vek::json::to_text(*got), "{\n  \"pair\": \"3:4\"\n}");
    EXPECT_EQ(outcome<WithPair>(R"({"pair": "34"})"), "expected a:b at line 1 column 13");
}

} // namespace

namespace {

// A record of a single list field; in array form its one element is itself a list.
struct OneField {
    std::vector<std::uint8_t> records;
    static constexpr std::string_view record_name = "OneField";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("records", self.records);
    }
};

// A record of one field is "with 1 element", as the array form reads it.
TEST(JsonRecord, OneFieldRecordSaysElement) {
    EXPECT_EQ(vek::json::from_text<OneField>("[]").error().message(),
              "invalid length 0, expected struct OneField with 1 element at line 1 column 2");
    // "[[7]]" is the array form with one element, the list [7], which fills `records`.
    EXPECT_EQ(vek::json::from_text<OneField>("[[7]]").value().records, std::vector<std::uint8_t>{7});
}

} // namespace
