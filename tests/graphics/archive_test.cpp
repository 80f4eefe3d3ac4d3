// The archive container: what parse keeps, the writer, and the look-ups by
// key, by payload index and by directory position.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/archive.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using vek_graphics::Archive;
using vek_graphics::ByteView;
using vek_graphics::EntryKey;
using vek_graphics::Language;
using Bytes = std::vector<std::uint8_t>;
using fx::Order;

// An absent view becomes DE AD rather than an empty vector, so a missing lookup can't pass for an
// empty payload.
Bytes view_bytes(std::optional<ByteView> v) { return v ? Bytes(v->begin(), v->end()) : Bytes{0xDE, 0xAD}; }

TEST(Archive, ParsesEitherByteOrderAndWritesTheInputBack) {
    for (const Order order : {Order::Little, Order::Big}) {
        for (const std::uint16_t version : {std::uint16_t{4}, std::uint16_t{5}}) {
            fx::ArchiveBuilder b(order, version);
            b.add(3, 1, 5, 0, Bytes{1, 2, 3});
            b.add(3, 2, 5, 0, Bytes{});
            b.add(3, 3, 5, 0, Bytes(300, 7));
            const Bytes input = b.build();
            auto archive = Archive::parse(input);
            ASSERT_TRUE(archive) << archive.error().message();
            EXPECT_EQ(archive->to_bytes(), input);
            EXPECT_EQ(archive->big_endian(), order == Order::Big);
            EXPECT_EQ(archive->header_word(), 0x8000 | version);
            // There are four entries: the three added payloads plus payload 0, the directory.
            EXPECT_EQ(archive->entry_count(), 4);
            // 6 + 14 + 3 * 8 = 44, which must also be the first element of sizes().
            const std::uint32_t dir_size = 6 + 14 + 3 * 8;
            EXPECT_EQ(archive->ent1_size(), dir_size);
            EXPECT_EQ(archive->sizes(), (std::vector<std::uint32_t>{dir_size, 3, 0, 300}));
            // Payloads start at byte 14, so offsets run 14, 58, 61, 61 and end with the input
            // size. The empty payload repeats 61, and offsets has one element more than sizes.
            const std::uint64_t start = 2 * 4 + 6;
            EXPECT_EQ(archive->offsets(),
                      (std::vector<std::uint64_t>{start, start + dir_size, start + dir_size + 3,
                                                  start + dir_size + 3, input.size()}));
            // The archive keeps a view of the input, not a copy: its data pointer is the input's
            // own.
            EXPECT_EQ(archive->data().data(), input.data());
            EXPECT_EQ(archive->ent1().entries().size(), 3u);
        }
    }
}

TEST(Archive, FindGivesPayloadsAndInlineValues) {
    fx::ArchiveBuilder b(Order::Big);
    const auto text = b.add(3, 1, 5, 0, Bytes{1, 2, 3});
    b.add_inline(15, 4, 11, 5, 0xFFFF);
    b.add_inline(15, 4, 12, 0, 0x0102);
    b.add_entry({1, 0, 1, 0, 0, 0, 0});    // payload 0: the directory
    b.add_entry({1, 0, 1, 1, 0, 0, 2});    // payload 2 = N: nothing
    b.add_entry({3, 1, 5, 0, 0x10, 0, 1}); // English, the same payload as the untranslated one
    b.add_entry({3, 9, 5, 0, 0x30, 0, 1});
    const Bytes input = b.build();
    auto archive = Archive::parse(input);
    ASSERT_TRUE(archive) << archive.error().message();

    const auto found = archive->find(3, 1, 5, 0);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_payload());
    EXPECT_EQ(view_bytes(found->payload()), (Bytes{1, 2, 3}));
    EXPECT_EQ(found->inline_value(), std::nullopt);

    const auto flag = archive->find(15, 4, 11, 5);
    ASSERT_TRUE(flag);
    EXPECT_TRUE(flag->is_inline());
    EXPECT_EQ(flag->inline_value(), 0xFFFF);
    EXPECT_EQ(flag->payload(), std::nullopt);
    EXPECT_EQ(archive->find(15, 4, 12, 0)->inline_value(), 0x0102);

    // Key (1, 0, 1, 0) resolves to payload 0, the directory itself, whose size equals ent1_size.
    EXPECT_EQ(view_bytes(archive->find(1, 0, 1, 0)->payload()), view_bytes(archive->entry(0)));
    EXPECT_EQ(view_bytes(archive->entry(0)).size(), archive->ent1_size());
    // This entry's payload index 2 is one past the two payloads, so find reports it as absent
    // rather than failing.
    EXPECT_FALSE(archive->find(1, 0, 1, 1));
    EXPECT_FALSE(archive->find(3, 1, 5, 1));

    // French has no entry of its own for (3, 1, 5, 0) and gets the untranslated one. For (3, 9, 5,
    // 0) only the entry stored with 0x30 exists, and German finds it while French doesn't.
    EXPECT_TRUE(archive->find_in_language(3, 1, 5, 0, Language::French));
    EXPECT_FALSE(archive->find_in_language(3, 9, 5, 0, Language::French));
    EXPECT_EQ(view_bytes(archive->find_in_language(3, 9, 5, 0, Language::German)->payload()),
              (Bytes{1, 2, 3}));

    EXPECT_EQ(view_bytes(archive->entry(text)), (Bytes{1, 2, 3}));
    EXPECT_FALSE(archive->entry(2));
    // SIZE_MAX must be rejected, not wrapped into range.
    EXPECT_FALSE(archive->entry(SIZE_MAX));
}

TEST(Archive, PayloadIndexAndLookupByIndex) {
    fx::ArchiveBuilder b;
    b.add_inline(0, 0, 11, 0, 5); // inline value 5: never a payload index
    b.add_entry({2, 1, 1, 0, 0, 0, 5});
    b.add_entry({2, 2, 1, 0, 0, 0, 5});
    b.add_entry({2, 3, 1, 0, 0, 0, 40000}); // not compared with N
    const Bytes input = b.build();
    auto archive = Archive::parse(input);
    ASSERT_TRUE(archive) << archive.error().message();
    // Position 0 is the inline entry, so it has no payload index; position 4 is past the four
    // entries.
    EXPECT_EQ(archive->payload_index(0), std::nullopt);
    EXPECT_EQ(archive->payload_index(1), 5);
    EXPECT_EQ(archive->payload_index(3), 40000);
    EXPECT_EQ(archive->payload_index(4), std::nullopt);
    // Positions 1 and 2 both name payload 5, and lookup_by_index gives the key at position 1, the
    // first in directory order.
    EXPECT_EQ(archive->lookup_by_index(5), (EntryKey{2, 1, 1, 0}));
    EXPECT_EQ(archive->lookup_by_index(40000), (EntryKey{2, 3, 1, 0}));
    EXPECT_EQ(archive->lookup_by_index(6), std::nullopt);
}

TEST(Archive, FeatureFlags) {
    struct Case {
        std::vector<std::uint16_t> flag_entries;
        std::uint16_t flags;
        bool pc;
    };
    const Case cases[] = {
        {{}, 0, false}, {{0x41}, 0x41, true}, {{0x40, 0x21}, 0x21, false}, {{0x01, 0xFFFF}, 0xFFFF, true}};
    for (const auto& c : cases) {
        fx::ArchiveBuilder b;
        for (const auto f : c.flag_entries)
            b.feature_flags(f);
        // This is an inline 0x40 under a neighbouring key. The empty case still reads 0, so only
        // the flag entry's own key is consulted.
        b.add_inline(0, 0, 11, 1, 0x40); // another key
        const Bytes input = b.build();
        auto archive = Archive::parse(input);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->feature_flags(), c.flags);
        EXPECT_EQ(archive->is_pc_family(), c.pc);
    }
}

TEST(Archive, ParseErrorsCarryTheirValues) {
    using Kind = vek_graphics::Error::Kind;
    struct Case {
        Bytes input;
        Kind kind;
        std::array<std::uint64_t, 2> values;
    };
    // Byte 7 claims a 100-byte directory. The input is cut to 98 bytes, and 98 less the first 8
    // leaves 90, hence the values {100, 90}.
    Bytes big = {0x80, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 100};
    big.resize(98);
    // 0x84 0x84 reads as 0x8484; without the 0x8000 bit seen in header_word, that leaves version
    // 0x0484 = 1156.
    const Case cases[] = {
        {{1, 2, 3}, Kind::Truncated, {4, 3}},           {{0x05, 0x00, 0, 0}, Kind::Signature, {5, 0}},
        {{0x84, 0x84, 0, 0}, Kind::Version, {1156, 0}}, {{0x05, 0x80, 0, 0}, Kind::SizeMismatch, {8, 4}},
        {{0x05, 0x80, 1, 0}, Kind::Truncated, {8, 4}},  {big, Kind::Ent1TooBig, {100, 90}},
    };
    for (const auto& c : cases) {
        auto archive = Archive::parse(c.input);
        ASSERT_FALSE(archive);
        EXPECT_EQ(archive.error().kind(), c.kind);
        EXPECT_EQ(archive.error().values(), c.values);
        EXPECT_EQ(archive.error().cause(), nullptr);
    }
    // A one-byte record body fails inside the record parser, so the kind is RecordParse and the
    // inner error is an end-of-input one.
    auto record = Archive::parse(fx::assemble(Order::Little, 5, {Bytes{0x80}}));
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error().kind(), Kind::RecordParse);
    ASSERT_NE(record.error().record_error(), nullptr);
    EXPECT_TRUE(record.error().record_error()->is_eof());
    EXPECT_EQ(record.error().cause(), nullptr);
}

} // namespace
