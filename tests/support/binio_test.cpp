/*
 * Tests the field-visitor record codec of support/binio. Each record type names itself and lists
 * its fields once in a static fields template. parse_record, read_record, read_array and
 * to_bytes_with_endian walk that list to read or write the fields in order. The tests cover byte
 * order, a fixed byte order per type, error text that nests field names on short input, the
 * reader's position after a failure, magic and assertion errors, and Warning.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/binio/reader.h"
#include "support/binio/to_bytes.h"
#include "support/binio/warning.h"

namespace {

using vek_binio::Endian;

struct Pair {
    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;
    static constexpr std::string_view record_name = "Door";
    // Taking Self as a template parameter lets the same field list serve a const record when
    // writing and a mutable one when reading. record_name is the name shown in error text.
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
    }
};

// The fields take 2 + 1 + 1 + 4 + 2 * 2 + 2 * 2 = 16 bytes, which the static_assert below checks
// against encoded_size.
struct Mixed {
    std::uint16_t word = 0;
    std::uint8_t byte = 0;
    std::int8_t signed_byte = 0;
    std::uint32_t dword = 0;
    std::array<std::uint16_t, 2> words{};
    Pair inner;
    static constexpr std::string_view record_name = "Mixed";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("word", self.word);
        visit("byte", self.byte);
        visit("signed_byte", self.signed_byte);
        visit("dword", self.dword);
        visit("words", self.words);
        visit("inner", self.inner);
    }
};

struct BigOnly {
    std::uint16_t a = 0;
    static constexpr std::string_view record_name = "BigOnly";
    // fixed_endian makes this record use big-endian order whatever order the caller asks for.
    static constexpr Endian fixed_endian = Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("a", self.a);
    }
};

// Layout: word 34 12, byte AB, signed byte FF (-1), dword 78 56 34 12, words 01 00 and 02 00, then
// inner as FE FF and 10 00.
const std::vector<std::uint8_t> mixed_le = {0x34, 0x12, 0xAB, 0xFF, 0x78, 0x56, 0x34, 0x12,
                                            0x01, 0x00, 0x02, 0x00, 0xFE, 0xFF, 0x10, 0x00};

TEST(Binio, ReadsAndWritesEveryFieldKind) {
    auto m = vek_binio::parse_record<Mixed>(mixed_le, Endian::Little);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->word, 0x1234);
    EXPECT_EQ(m->byte, 0xAB);
    EXPECT_EQ(m->signed_byte, -1);
    EXPECT_EQ(m->dword, 0x12345678u);
    EXPECT_EQ(m->words[1], 2);
    EXPECT_EQ(m->inner.next_oid, 0xFFFE);
    EXPECT_EQ(m->inner.attributes, 0x10);
    EXPECT_EQ(vek_binio::to_bytes_with_endian(*m, Endian::Little), mixed_le);
    static_assert(vek_binio::encoded_size<Mixed>() == 16);
}

TEST(Binio, OtherByteOrderSwapsOnlyMultiByteFields) {
    auto m = vek_binio::parse_record<Mixed>(mixed_le, Endian::Little);
    ASSERT_TRUE(m);
    const auto be = vek_binio::to_bytes_with_endian(*m, Endian::Big);
    const std::vector<std::uint8_t> expected = {0x12, 0x34, 0xAB, 0xFF, 0x12, 0x34, 0x56, 0x78,
                                                0x00, 0x01, 0x00, 0x02, 0xFF, 0xFE, 0x00, 0x10};
    EXPECT_EQ(be, expected);
    auto back = vek_binio::parse_record<Mixed>(be, Endian::Big);
    ASSERT_TRUE(back);
    EXPECT_EQ(vek_binio::to_bytes_with_endian(*back, Endian::Little), mixed_le);
}

TEST(Binio, FixedByteOrderOverridesTheRequest) {
    EXPECT_EQ(vek_binio::to_bytes(BigOnly{0x0102}), (std::vector<std::uint8_t>{1, 2}));
    const std::vector<std::uint8_t> bytes = {1, 2};
    EXPECT_EQ(vek_binio::parse_record<BigOnly>(bytes, Endian::Little)->a, 0x0102);
}

TEST(Binio, ShortInputNamesTheFieldAndRestoresPosition) {
    struct Case {
        std::size_t len;
        std::string message;
    };
    // Each length cuts inside the named field. 3 bytes hold word and byte. 9 bytes leave one byte
    // for words after the first 8. 13 and 15 fall inside inner's two words, so the message gains
    // one "While parsing" line per nesting level, innermost first.
    const std::vector<Case> cases = {
        {0, "failed to fill whole buffer\nWhile parsing field 'word' in Mixed"},
        {3, "failed to fill whole buffer\nWhile parsing field 'signed_byte' in Mixed"},
        {9, "failed to fill whole buffer\nWhile parsing field 'words' in Mixed"},
        {13, "failed to fill whole buffer\nWhile parsing field 'next_oid' in Door\n"
             "While parsing field 'inner' in Mixed"},
        {15, "failed to fill whole buffer\nWhile parsing field 'attributes' in Door\n"
             "While parsing field 'inner' in Mixed"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> prefix(mixed_le.begin(), mixed_le.begin() + static_cast<long>(c.len));
        // Starting the reader at 1 checks that its position is restored to where the read began,
        // not to zero.
        prefix.insert(prefix.begin(), 0x99); // a byte before the record
        vek_binio::Reader r(prefix, 1);
        auto m = vek_binio::read_record<Mixed>(r, Endian::Little);
        ASSERT_FALSE(m);
        EXPECT_TRUE(m.error().is_eof());
        EXPECT_EQ(m.error().message(), c.message);
        EXPECT_EQ(r.position(), 1u) << "position restored for length " << c.len;
    }
}

TEST(Binio, AssertionAndMagicErrors) {
    EXPECT_EQ(vek_binio::ReadError::assertion("sksave too short", 0x2a).message(),
              "sksave too short at 0x2a");
    const std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'X'};
    vek_binio::Reader r(bytes);
    const std::uint8_t riff[] = {'R', 'I', 'F', 'F'};
    // The message shows the offset and the four bytes actually found, and the reader does not
    // move.
    auto m = r.magic(riff);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message(), "bad magic at 0x0: 52 49 46 58");
    EXPECT_EQ(r.position(), 0u);
}

TEST(Binio, ReadArrayChecksCountBeforeReserving) {
    const std::vector<std::uint8_t> bytes = {1, 0, 2, 0, 3};
    vek_binio::Reader r(bytes);
    auto two = vek_binio::read_array<std::uint16_t>(r, 2, Endian::Little);
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<std::uint16_t>{1, 2}));
    vek_binio::Reader huge(bytes);
    // Two bytes per item times 2^62 items is far beyond the five input bytes. The call must report
    // end of input and leave the reader at 0.
    auto none = vek_binio::read_array<std::uint16_t>(huge, std::size_t{1} << 62, Endian::Little);
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().is_eof());
    EXPECT_EQ(huge.position(), 0u);
}

TEST(Binio, ReadArrayOfNothingPastTheEndReadsNothing) {
    // A reader may stand past its end; reading no items there succeeds and
    // leaves it where it is, over empty input too.
    const std::vector<std::uint8_t> bytes = {1, 0};
    for (const std::span<const std::uint8_t> input :
         {std::span<const std::uint8_t>(bytes), std::span<const std::uint8_t>()}) {
        vek_binio::Reader r(input);
        r.seek(100);
        auto none = vek_binio::read_array<Mixed>(r, 0, Endian::Little);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty());
        EXPECT_EQ(r.position(), 100u);
    }
}

TEST(Binio, ReadArrayOfCompleteRecordsReadsAsFieldByField) {
    std::vector<std::uint8_t> bytes = mixed_le;
    // The second record is the first one's bytes reversed, so two different records are read back
    // to back.
    bytes.insert(bytes.end(), mixed_le.rbegin(), mixed_le.rend());
    for (const Endian e : {Endian::Little, Endian::Big}) {
        vek_binio::Reader r(bytes);
        auto list = vek_binio::read_array<Mixed>(r, 2, e);
        ASSERT_TRUE(list);
        EXPECT_EQ(r.position(), 32u);
        vek_binio::Reader one(bytes);
        for (const Mixed& m : *list) {
            auto single = vek_binio::read_record<Mixed>(one, e);
            ASSERT_TRUE(single);
            // Mixed declares no equality operator, so the records are compared through their
            // encoding.
            EXPECT_EQ(vek_binio::to_bytes_with_endian(m, e), vek_binio::to_bytes_with_endian(*single, e));
        }
    }
    vek_binio::Reader fixed(mixed_le);
    // BigOnly ignores the little-endian request and reads 34 12 as 0x3412.
    EXPECT_EQ(vek_binio::read_array<BigOnly>(fixed, 1, Endian::Little)->front().a, 0x3412);

    // One byte short of the second record: the field that ran out is named.
    bytes.pop_back();
    vek_binio::Reader cut(bytes);
    // 31 bytes leave 15 for the second record, so it runs out in inner's last field. The reader
    // goes back to 0, before the first record, not to the start of the failed one.
    auto short_list = vek_binio::read_array<Mixed>(cut, 2, Endian::Little);
    ASSERT_FALSE(short_list);
    EXPECT_EQ(short_list.error().message(),
              "failed to fill whole buffer\nWhile parsing field 'attributes' in "
              "Door\nWhile parsing field 'inner' in Mixed");
    EXPECT_EQ(cut.position(), 0u);
}

TEST(Binio, ListOfRecordsWritesEntriesInOrder) {
    EXPECT_TRUE(vek_binio::to_bytes(std::vector<BigOnly>{}).empty());
    // Entries are written back to back, each in BigOnly's fixed big-endian order.
    EXPECT_EQ(vek_binio::to_bytes(std::vector<BigOnly>{{1}, {0x0203}}),
              (std::vector<std::uint8_t>{0, 1, 2, 3}));
}

TEST(Binio, WarningShowsTheInnerMessage) {
    auto inner = vek_binio::ReadError::io("image is 0 pixels wide");
    vek_binio::Warning<vek_binio::ReadError> w(inner);
    EXPECT_EQ(w.message(), inner.message());
}

} // namespace
