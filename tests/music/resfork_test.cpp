/*
 * Checks ResourceFork parsing and the finding of a fork inside AppleDouble and MacBinary wrappers.
 * Forks come from fx::build_fork, which also reports where it placed the map, type list, name
 * list, reference lists and payload length words. Parse tests compare entry order and lookups.
 * They then damage one field at a time at those reported places and expect an OutOfRange error
 * that names the region and gives the offending offset and the input length. Boundary tests show
 * that regions may end at the last byte. Wrapper tests turn unwrap_resource_fork_tagged's result
 * into a comparable position, length and message, and open is run on all three forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "music/mac_rsrc.h"
#include "support/resfork_builder.h"

namespace {

namespace fx = vek_fixtures::resfork;
using Bytes = std::vector<std::uint8_t>;
using vek_music::Error;
using vek_music::ForkWrapper;
using vek_music::ResourceFork;
using vek_music::TypeCode;

// Takes the first four characters of a literal such as "snd " and ignores the fifth element, the
// terminator, so trailing spaces belong to the code and case matters: "SND " is a different type.
TypeCode type(const char (&t)[5]) {
    return {static_cast<std::uint8_t>(t[0]), static_cast<std::uint8_t>(t[1]), static_cast<std::uint8_t>(t[2]),
            static_cast<std::uint8_t>(t[3])};
}

// Copies the characters byte for byte, so bytes("") gives a name that is present but empty, which
// the tests keep apart from std::nullopt, meaning no name.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Resources of three types, interleaved, with and without names, some with
// attributes set in the byte before their data offset.
std::vector<fx::Resource> sample_resources() {
    // Together the five resources cover a negative id, the lowest int16 id, an empty payload and
    // an empty name. Two 'snd ' 128 entries let lookups show which duplicate wins. The types
    // interleave, so the parsed order, grouped by type, differs from this one.
    return {
        {"snd ", 128, bytes("Flute"), {1, 2, 3}, 0xFF},
        {"SONG", -1, std::nullopt, {9, 9}, 0x20},
        {"snd ", -32768, std::nullopt, {}},
        {"INST", 200, bytes(""), {4, 5, 6, 7}, 0x58},
        {"snd ", 128, bytes("Second"), {8}},
    };
}

std::string as_text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

// The expected rows group references by type, with types in first-appearance order ('snd ',
// 'SONG', 'INST'), and keep build order inside a type: 'snd ' runs 128 "Flute", then -32768, then
// 128 "Second".
TEST(ResourceFork, ListsTypesInListOrderAndReferencesInOrder) {
    const auto fork = fx::build_fork(sample_resources());
    auto parsed = ResourceFork::parse(fork.bytes);
    ASSERT_TRUE(parsed) << parsed.error().message();
    // The final check needs payload spans to point into fork.bytes, four bytes past the offset in
    // fork.payloads[0] where the 32-bit length word sits, so fork must outlive these entries.
    const auto& e = parsed->entries();
    ASSERT_EQ(e.size(), 5u);
    struct Row {
        TypeCode type;
        std::int16_t id;
        const char* name; // nullptr: none
        Bytes payload;
    };
    const std::vector<Row> expected = {
        {type("snd "), 128, "Flute", {1, 2, 3}}, {type("snd "), -32768, nullptr, {}},
        {type("snd "), 128, "Second", {8}},      {type("SONG"), -1, nullptr, {9, 9}},
        {type("INST"), 200, "", {4, 5, 6, 7}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(e[i].type_code, expected[i].type) << i;
        EXPECT_EQ(e[i].id, expected[i].id) << i;
        EXPECT_EQ(Bytes(e[i].payload.begin(), e[i].payload.end()), expected[i].payload) << i;
        // Presence is asserted before the text is compared, so a missing or extra name stops the
        // test instead of dereferencing an empty optional.
        ASSERT_EQ(e[i].name.has_value(), expected[i].name != nullptr) << i;
        if (e[i].name) {
            EXPECT_EQ(as_text(*e[i].name), expected[i].name) << i;
        }
    }
    // Payloads are views of the input.
    EXPECT_EQ(e[0].payload.data(), fork.bytes.data() + fork.payloads[0] + 4);
}

// find returns the first entry with both the type and the id, so 'snd ' 128 yields "Flute", not
// "Second". An unmatched id or a differently cased type gives nullptr. count_of_type counts
// references and gives 0 for an absent type.
TEST(ResourceFork, FindsTheFirstMatchAndCountsTypes) {
    const auto fork = fx::build_fork(sample_resources());
    auto parsed = ResourceFork::parse(fork.bytes);
    ASSERT_TRUE(parsed);
    const auto* first = parsed->find(type("snd "), 128);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(as_text(*first->name), "Flute");
    EXPECT_NE(parsed->find(type("SONG"), -1), nullptr);
    EXPECT_EQ(parsed->find(type("SONG"), 1), nullptr);
    EXPECT_EQ(parsed->find(type("SND "), 128), nullptr);
    EXPECT_EQ(parsed->count_of_type(type("snd ")), 3u);
    EXPECT_EQ(parsed->count_of_type(type("INST")), 1u);
    EXPECT_EQ(parsed->count_of_type(type("Midi")), 0u);
}

// With no resources the parse must still succeed and give an empty entries list, even though the
// field at map_offset + 26 is set to 0xFFFF.
TEST(ResourceFork, NoTypesIsAnEmptyFork) {
    auto fork = fx::build_fork({});
    // The name list offset is not looked at when there are no types.
    vek_fixtures::set_be16(fork.bytes, fork.map_offset + 26, 0xFFFF);
    auto parsed = ResourceFork::parse(fork.bytes);
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_TRUE(parsed->entries().empty());
}

// The header's first 32-bit word is the data offset. len - 1 is accepted here while len itself is
// refused in the next test, so the data region must start inside the input.
TEST(ResourceFork, DataOffsetMayBeTheLastByte) {
    auto fork = fx::build_fork({});
    vek_fixtures::set_be32(fork.bytes, 0, static_cast<std::uint32_t>(fork.bytes.size() - 1));
    EXPECT_TRUE(ResourceFork::parse(fork.bytes));
}

// Each case damages one field of a fresh copy and expects an OutOfRange error whose label names
// the region and whose two values are the offending offset and the input length.
TEST(ResourceFork, RefusesRegionsOutsideTheFork) {
    const auto built = fx::build_fork(sample_resources());
    const auto len = static_cast<std::uint32_t>(built.bytes.size());
    const std::uint32_t tl = built.type_list;
    const std::uint32_t first_name = built.name_list; // "Flute" comes first
    struct Case {
        const char* what;
        void (*damage)(Bytes&, const fx::Fork&);
        std::string label;
        std::uint64_t offset;
    };
    // A type's count word holds its reference count minus one, and each reference takes 12 bytes.
    // Setting 'snd ''s word to 0xFFFF gives 65536 references; with one each for 'SONG' and 'INST'
    // the total is 12 × 65538 = 786456 bytes, the value expected. The last case uses the same
    // total form, 12 × (len/12 + 1). A single list past the end is reported at its start, tl plus
    // its offset.
    const std::vector<Case> cases = {
        {"data offset at the end",
         [](Bytes& b, const fx::Fork&) {
             // No byte remains at the data offset, so the reported value is len itself.
             vek_fixtures::set_be32(b, 0, static_cast<std::uint32_t>(b.size()));
         },
         "data_offset", len},
        {"map too close to the end",
         [](Bytes& b, const fx::Fork&) {
             // The reported offset is the map's start, len - 29.
             vek_fixtures::set_be32(b, 4, static_cast<std::uint32_t>(b.size() - 29));
         },
         "resource_map", len - 29},
        {"type list count beyond",
         [](Bytes& b, const fx::Fork& f) {
             // The type list offset counts from the map, so this puts the type list's count word
             // at len - 1, where only one of its two bytes exists.
             vek_fixtures::set_be16(b, f.map_offset + 24,
                                    static_cast<std::uint16_t>(b.size() - 1 - f.map_offset));
         },
         "type_list_count", len - 1},
        {"type list longer than the fork",
         [](Bytes& b, const fx::Fork& f) { vek_fixtures::set_be16(b, f.type_list, 0x7FFF); }, "type_list",
         tl},
        {"65536 references of one type",
         [](Bytes& b, const fx::Fork& f) { vek_fixtures::set_be16(b, f.type_list + 6, 0xFFFF); },
         "reference_list_entries", 12 * (65536 + 1 + 1)},
        {"reference list beyond",
         [](Bytes& b, const fx::Fork& f) { vek_fixtures::set_be16(b, f.type_list + 8 + 16, 0xFFF0); },
         "reference_list_entries", tl + 0xFFF0},
        {"payload length word beyond",
         [](Bytes& b, const fx::Fork& f) {
             // In a 12-byte reference the name offset is at +2, the attribute byte at +4 and the
             // 3-byte data offset at +5.
             const auto at = f.reference_lists[0] + 5;
             // Measured from the data area, this places the payload's length word at len - 3,
             // leaving three of its four bytes inside the input.
             const auto d = static_cast<std::uint32_t>(b.size() - 3 - f.data_offset);
             b[at] = static_cast<std::uint8_t>(d >> 16);
             b[at + 1] = static_cast<std::uint8_t>(d >> 8);
             b[at + 2] = static_cast<std::uint8_t>(d);
         },
         "resource_payload_length", len - 3},
        {"payload beyond",
         [](Bytes& b, const fx::Fork& f) { vek_fixtures::set_be32(b, f.payloads[0], 0xFFFFFFFF); },
         "resource_payload", built.payloads[0] + 4},
        {"name length beyond",
         [](Bytes& b, const fx::Fork& f) {
             // The name offset counts from the name list, so the name's length byte lands at len,
             // just past the input.
             vek_fixtures::set_be16(b, f.reference_lists[0] + 2,
                                    static_cast<std::uint16_t>(b.size() - f.name_list));
         },
         "name_length", len},
        {"name bytes beyond", [](Bytes& b, const fx::Fork& f) { b[f.name_list] = 255; }, "name_bytes",
         first_name + 1},
        {"name one byte beyond",
         [](Bytes& b, const fx::Fork& f) {
             // A length byte of len - name_list makes the text run from name_list + 1 to len + 1,
             // one byte too far. As in the 255 case, the error is reported at the text's start.
             b[f.name_list] = static_cast<std::uint8_t>(b.size() - f.name_list);
         },
         "name_bytes", first_name + 1},
        {"payload one byte beyond",
         [](Bytes& b, const fx::Fork& f) {
             // The payload starts four bytes after its length word, so this length makes it end at
             // len + 1.
             vek_fixtures::set_be32(b, f.payloads[0],
                                    static_cast<std::uint32_t>(b.size() - f.payloads[0] - 3));
         },
         "resource_payload", built.payloads[0] + 4},
        {"reference list one byte beyond",
         [](Bytes& b, const fx::Fork& f) {
             // 'snd ' has three references.
             vek_fixtures::set_be16(b, f.type_list + 8,
                                    static_cast<std::uint16_t>(b.size() + 1 - 36 - f.type_list));
         },
         "reference_list_entries", len + 1 - 36},
        {"type list one byte beyond",
         [](Bytes& b, const fx::Fork& f) {
             // One type (count word 0) needs 10 bytes; 9 are left.
             const auto at = b.size() - 9;
             vek_fixtures::set_be16(b, at, 0);
             // The type list offset is stored relative to the map, so the new list begins at len -
             // 9.
             vek_fixtures::set_be16(b, f.map_offset + 24, static_cast<std::uint16_t>(at - f.map_offset));
         },
         "type_list", len - 9},
        {"all references together beyond",
         [](Bytes& b, const fx::Fork& f) {
             // 'snd ' made long enough that the five types' references
             // together need more than the fork, yet less than twice.
             vek_fixtures::set_be16(b, f.type_list + 6, static_cast<std::uint16_t>(b.size() / 12 - 2));
         },
         "reference_list_entries", 12 * (len / 12 + 1)},
    };
    // A fresh copy per case keeps damages from adding up. ASSERT_FALSE ends the test at the first
    // damaged fork that still parses.
    for (const auto& c : cases) {
        Bytes damaged = built.bytes;
        c.damage(damaged, built);
        auto parsed = ResourceFork::parse(damaged);
        ASSERT_FALSE(parsed) << c.what;
        EXPECT_EQ(parsed.error().kind(), Error::Kind::OutOfRange) << c.what;
        EXPECT_EQ(parsed.error().label(), c.label) << c.what;
        EXPECT_EQ(parsed.error().values()[0], c.offset) << c.what;
        // No damage changes the input's size, so every case reports the undamaged length.
        EXPECT_EQ(parsed.error().values()[1], len) << c.what;
    }
}

// Counterpart of the previous test: each region here ends exactly at the input's end, and parsing
// must accept it even where regions overlap.
TEST(ResourceFork, RegionsMayEndAtTheLastByte) {
    const auto built = fx::build_fork(sample_resources());
    const std::size_t len = built.bytes.size();
    // The first resource's payload runs to the end, over the map.
    Bytes long_payload = built.bytes;
    // A length of len - payloads[0] - 4 makes the payload end at len, so it covers the map that
    // parsing reads; this overlap of data and map is not refused.
    vek_fixtures::set_be32(long_payload, built.payloads[0],
                           static_cast<std::uint32_t>(len - built.payloads[0] - 4));
    // The first name runs to the end, over the later names.
    Bytes long_name = built.bytes;
    // The first name's length byte becomes len - name_list - 1, so its text ends exactly at len.
    long_name[built.name_list] = static_cast<std::uint8_t>(len - built.name_list - 1);
    // 'SONG' takes a copy of its one reference appended at the end.
    Bytes moved_references = built.bytes;
    const std::uint32_t song_references = built.reference_lists[1];
    // The input grows by the 12 copied bytes, and SONG's list is pointed at the old length, so the
    // list ends at the new end.
    moved_references.insert(moved_references.end(), built.bytes.begin() + song_references,
                            built.bytes.begin() + song_references + 12);
    // type_list + 16 is the second type entry's reference list offset: 2 bytes of count, then 8
    // bytes per type entry with the offset field at +6. The second type is SONG.
    vek_fixtures::set_be16(moved_references, built.type_list + 16,
                           static_cast<std::uint16_t>(len - built.type_list));
    struct Case {
        const char* what;
        Bytes input;
        std::size_t entry;
        std::size_t payload_len;
        std::size_t name_len;
    };
    // Entry 3 is SONG in parsed order, after the three 'snd ' entries; it has the payload {9, 9}
    // and no name. In the other two cases entry 0 keeps "Flute" (5 bytes) or its 3-byte payload
    // unchanged.
    const std::vector<Case> cases = {
        {"payload", long_payload, 0, len - built.payloads[0] - 4, 5},
        {"name", long_name, 0, 3, len - built.name_list - 1},
        {"reference list", moved_references, 3, 2, 0},
    };
    for (const auto& c : cases) {
        auto parsed = ResourceFork::parse(c.input);
        ASSERT_TRUE(parsed) << c.what << ": " << parsed.error().message();
        ASSERT_EQ(parsed->entries().size(), 5u) << c.what;
        const auto& e = parsed->entries()[c.entry];
        EXPECT_EQ(e.payload.size(), c.payload_len) << c.what;
        EXPECT_EQ(e.name ? e.name->size() : 0, c.name_len) << c.what;
    }
}

// The header is 16 bytes, so one byte short must fail, with both byte counts in the message.
TEST(ResourceFork, ShorterThanItsHeader) {
    const Bytes header(15, 0);
    auto parsed = ResourceFork::parse(header);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message(), "input ended before 16 bytes were available (got 15)");
}

// Where the fork begins inside the input, or an error text.
struct Unwrapped {
    // unwrap reports Raw with zero position and length on failure, so error-case expectations
    // differ only in the message.
    ForkWrapper wrapper = ForkWrapper::Raw;
    std::size_t at = 0;
    std::size_t len = 0;
    std::string error;
    // The defaulted equality compares all four fields, so one EXPECT_EQ checks wrapper, position,
    // length and message together; operator<< below lets gtest print a mismatch.
    bool operator==(const Unwrapped&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Unwrapped& u) {
    return os << static_cast<int>(u.wrapper) << " at " << u.at << " len " << u.len << " error '" << u.error
              << "'";
}

// The fork's start is the pointer difference from input.data(), which works because the returned
// span views input. Any failure collapses to Raw with the error text.
Unwrapped unwrap(const Bytes& input) {
    auto got = vek_music::unwrap_resource_fork_tagged(input);
    if (!got) return {ForkWrapper::Raw, 0, 0, got.error().message()};
    return {got->first, static_cast<std::size_t>(got->second.data() - input.data()), got->second.size(), ""};
}

TEST(ResourceForkWrappers, FindTheFork) {
    const Bytes fork = fx::build_fork(sample_resources()).bytes;
    const std::size_t n = fork.size();
    const Bytes info(32, 7);
    // Entries are laid out after the 26-byte header and 12 bytes per entry.
    const Bytes ad = fx::apple_double({{9, info}, {2, fork}, {1, {1, 2}}});
    const Bytes ad_two = fx::apple_double({{2, {5, 5, 5}}, {2, fork}});
    // The fork last, so that cutting the file cuts the fork.
    Bytes ad_cut = fx::apple_double({{9, info}, {2, fork}});
    // With two entries the fork starts at 26 + 24 + 32 = 82 = 0x52, which is the offset the
    // 'AppleDouble fork cut' case reports.
    ad_cut.resize(ad_cut.size() - 1);
    Bytes ad_many = ad;
    // The entry count at offset 24 becomes 1000, which needs a 12000-byte table; the error points
    // at 0x1a = 26, where the entries begin.
    vek_fixtures::set_be16(ad_many, 24, 1000);
    const Bytes mb = fx::macbinary(fork);
    // A 129-byte data fork moves the resource fork to 384 = 128 + 256, so the data fork is padded
    // here to the next multiple of 128.
    const Bytes mb_129 = fx::macbinary(fork, Bytes(129, 0xAA));
    Bytes mb_cut = mb;
    // One byte short of the 128-byte header plus the n-byte fork.
    mb_cut.resize(128 + n - 1);
    Bytes mb_no_fork = mb;
    // With the 32-bit word at 87 zeroed, the input is expected to read as a Raw fork in full, not
    // as MacBinary.
    vek_fixtures::set_be32(mb_no_fork, 87, 0);
    Bytes mb_74 = mb;
    // Each single-byte change here and below is expected to make the whole input read as Raw,
    // never as an error: byte 74 nonzero, a name length of 0 or 64 at byte 1, or byte 0 nonzero.
    mb_74[74] = 1;
    Bytes mb_name0 = mb;
    mb_name0[1] = 0;
    Bytes mb_name64 = mb;
    mb_name64[1] = 64;
    Bytes mb_old = mb;
    mb_old[0] = 1;
    const std::string ad_short_text = "offset 0x0 (apple_double_header) is outside the 25-byte input";
    struct Case {
        const char* what;
        Bytes input;
        Unwrapped expected;
    };
    // One entry with an 11-byte body gives 26 + 12 + 11 = 49 bytes. Raising the count to 2 needs a
    // 24-byte table ending at 50, one byte beyond.
    Bytes ad_entries_cut = fx::apple_double({{1, Bytes(11, 0)}});
    vek_fixtures::set_be16(ad_entries_cut, 24, 2);
    const Bytes mb_header_only(mb.begin(), mb.begin() + 128);
    // Three bytes that start like the AppleDouble prefix are not matched and pass as a Raw fork of
    // length 3, while four bytes match and then fail on the 26-byte header. An empty fork entry at
    // 26 + 24 = 50, the input's end, is accepted. With two id 2 entries, the first one, 3 bytes at
    // 50, wins.
    const std::vector<Case> cases = {
        {"three bytes", {0x00, 0x05, 0x16}, {ForkWrapper::Raw, 0, 3, ""}},
        {"AppleDouble magic alone",
         {0x00, 0x05, 0x16, 0x07},
         {ForkWrapper::Raw, 0, 0, "offset 0x0 (apple_double_header) is outside the 4-byte input"}},
        {"AppleDouble, empty fork at the end",
         fx::apple_double({{1, {}}, {2, {}}}),
         {ForkWrapper::AppleDouble, 26 + 24, 0, ""}},
        {"AppleDouble entries one byte beyond",
         ad_entries_cut,
         {ForkWrapper::Raw, 0, 0, "offset 0x1a (apple_double_entries) is outside the 49-byte input"}},
        {"MacBinary header alone",
         mb_header_only,
         {ForkWrapper::Raw, 0, 0,
          "MacBinary header matched but its declared " + std::to_string(n) +
              "-byte resource fork does not fit the 128-byte input"}},
        {"raw fork", fork, {ForkWrapper::Raw, 0, n, ""}},
        {"AppleDouble", ad, {ForkWrapper::AppleDouble, 26 + 36 + 32, n, ""}},
        {"AppleDouble, first id 2 wins", ad_two, {ForkWrapper::AppleDouble, 26 + 24, 3, ""}},
        {"AppleDouble without id 2",
         fx::apple_double({{1, {1}}, {9, info}}),
         {ForkWrapper::Raw, 0, 0, "AppleDouble wrapper carries no resource fork (no entry id = 2)"}},
        {"AppleDouble v1",
         fx::apple_double({{2, fork}}, 0x00010000),
         {ForkWrapper::Raw, 0, 0, "AppleDouble version is 0x00010000, not the expected 0x00020000 (v2)"}},
        {"AppleDouble header cut",
         Bytes(ad.begin(), ad.begin() + 25),
         {ForkWrapper::Raw, 0, 0, ad_short_text}},
        {"AppleDouble entries beyond",
         ad_many,
         {ForkWrapper::Raw, 0, 0,
          "offset 0x1a (apple_double_entries) is outside the " + std::to_string(ad.size()) + "-byte input"}},
        {"AppleDouble fork cut",
         ad_cut,
         {ForkWrapper::Raw, 0, 0,
          "offset 0x52 (apple_double_resource_fork) is outside the " + std::to_string(ad_cut.size()) +
              "-byte input"}},
        {"MacBinary, no data fork", mb, {ForkWrapper::MacBinary, 128, n, ""}},
        {"MacBinary, 129-byte data fork", mb_129, {ForkWrapper::MacBinary, 384, n, ""}},
        {"MacBinary fork cut",
         mb_cut,
         {ForkWrapper::Raw, 0, 0,
          "MacBinary header matched but its declared " + std::to_string(n) +
              "-byte resource fork does not fit the " + std::to_string(mb_cut.size()) + "-byte input"}},
        {"MacBinary-like, fork length 0", mb_no_fork, {ForkWrapper::Raw, 0, mb.size(), ""}},
        {"byte 74 set", mb_74, {ForkWrapper::Raw, 0, mb.size(), ""}},
        {"name length 0", mb_name0, {ForkWrapper::Raw, 0, mb.size(), ""}},
        {"name length 64", mb_name64, {ForkWrapper::Raw, 0, mb.size(), ""}},
        {"old version byte set", mb_old, {ForkWrapper::Raw, 0, mb.size(), ""}},
    };
    // EXPECT_EQ keeps going after a mismatch, so every failing case is reported under its name.
    for (const auto& c : cases)
        EXPECT_EQ(unwrap(c.input), c.expected) << c.what;
}

// open must find the same five entries whether the fork is bare, inside AppleDouble, or after a
// 300-byte MacBinary data fork.
TEST(ResourceForkWrappers, OpenReadsTheForkInsideEither) {
    const Bytes fork = fx::build_fork(sample_resources()).bytes;
    for (const Bytes& input : {fork, fx::apple_double({{2, fork}}), fx::macbinary(fork, Bytes(300, 1))}) {
        auto opened = ResourceFork::open(input);
        ASSERT_TRUE(opened) << opened.error().message();
        EXPECT_EQ(opened->entries().size(), 5u);
        EXPECT_EQ(opened->count_of_type(type("snd ")), 3u);
    }
}

} // namespace
