/*
 * Tests the masked bit coder. Decoding reads one stream bit for each set mask bit of a record byte
 * and places it at that bit, leaving unmasked bits zero; encoding writes the masked bits back.
 * Stream bits are taken most significant first. SuppressionDecoder keeps its bit position across
 * calls, SuppressionEncoder counts the bits written and finish pads the last byte with zero bits,
 * and splice_remaining_from appends a byte buffer's bits from a given bit on. The tests also fix
 * each error's exact text and how far the position moves when a read fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "saves/suppression.h"

namespace {

using vek_saves::SuppressionDecoder;
using vek_saves::SuppressionEncoder;
using vek_saves::SuppressionError;
using Bytes = std::vector<std::uint8_t>;
namespace suppression = vek_saves::suppression;

// Pins the text of each error kind, and checks that none of these errors carries a cause.
TEST(SuppressionError, Messages) {
    const struct {
        SuppressionError error;
        const char* text;
    } cases[] = {
        {SuppressionError::mask_too_short(4, 3), "mask too short: expected 4 bytes, got 3"},
        {SuppressionError::unexpected_end(2), "unexpected end of compressed input at output byte 2"},
        {SuppressionError::source_too_short(81, 80), "source buffer too short: need 81 bytes, got 80"},
        {SuppressionError::length_mismatch(263, 262), "size mismatch: expected 263 bytes, got 262"},
        {SuppressionError::missing_field("index_offset"),
         "missing required record field `index_offset` during encode"},
        {SuppressionError::depth_exceeded(128), "checkcode chain recursion exceeded depth limit 128"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(c.error.cause(), nullptr);
    }
}

// Mask 0x12 has bits 4 and 1 set, so stream 0xC0 gives 0x12 and 0x80 gives 1 then 0, that is 0x10.
// Across bytes the stream runs on: AB CD under mask 0F F0 gives 0A then B0.
TEST(Suppression, DecodesThroughMasks) {
    const struct {
        Bytes stream;
        Bytes mask;
        Bytes expected;
    } cases[] = {
        {{0xFF}, {0x00}, {0x00}}, // no bit read
        {{0xA5}, {0xFF}, {0xA5}}, // all eight bits
        {{0xC0}, {0x12}, {0x12}}, // two bits into places 4 and 1
        {{0x80}, {0x12}, {0x10}}, //
        {{0xA0}, {0xE0}, {0xA0}}, // three bits 101 at the top
        {{0xA0}, {0x07}, {0x05}}, // the same bits at the bottom
        {{0xAB, 0xCD}, {0x0F, 0xF0}, {0x0A, 0xB0}},
        {{0x5A, 0xC3}, {0xFF, 0x00, 0xFF}, {0x5A, 0x00, 0xC3}},
    };
    for (const auto& c : cases) {
        // The whole mask is one record, and one record is decoded.
        auto got = suppression::decode(c.stream, c.mask, c.mask.size(), 1);
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(*got, c.expected);
    }
}

TEST(Suppression, MaskZeroReadsNothingAndCountZeroIsEmpty) {
    const Bytes stream = {0x80};
    // A zero mask reads no bits, so three two-byte records give six zero bytes and leave the
    // position at 0; the stream's first bit, 1, is still there for read_1bit.
    SuppressionDecoder d(stream);
    const Bytes zero = {0x00, 0x00};
    auto got = d.decode_record(zero, 2, 3);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, Bytes(6, 0));
    EXPECT_EQ(d.bit_position(), 0u);
    EXPECT_EQ(d.read_1bit(), true);
    // A count of zero gives an empty result without reading.
    auto empty = d.decode_record(zero, 2, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Suppression, ReadNbits) {
    // 0xB4 is 10110100: three bits read 101, which is 5. Nine more then fail with five left, yet
    // those five are consumed, so the position is 8 and read_1bit fails.
    const Bytes one = {0xB4};
    SuppressionDecoder d(one);
    EXPECT_EQ(d.read_nbits(0), std::optional<std::uint16_t>(0));
    EXPECT_EQ(d.bit_position(), 0u);
    EXPECT_EQ(d.read_nbits(3), std::optional<std::uint16_t>(5));
    EXPECT_EQ(d.read_nbits(9), std::nullopt);
    // The five bits that were there stay consumed.
    EXPECT_EQ(d.bit_position(), 8u);
    EXPECT_EQ(d.read_1bit(), std::nullopt);
}

TEST(Suppression, Errors) {
    const Bytes three = {0xFF, 0xFF, 0xFF};
    const Bytes short_mask = {0xFF, 0xFF, 0xFF};
    // decode_record checks the mask before reading.
    SuppressionDecoder d(three);
    // The mask has three bytes for a four-byte record, so decoding fails before reading anything
    // and the position stays 0.
    auto mask_error = d.decode_record(short_mask, 4, 1);
    ASSERT_FALSE(mask_error);
    EXPECT_EQ(mask_error.error(), SuppressionError::mask_too_short(4, 3));
    EXPECT_EQ(d.bit_position(), 0u);

    // The stream ends inside the third byte of the first record.
    const Bytes two = {0x12, 0x34};
    // The sixteen stream bits fill output bytes 0 and 1; byte 2 needs four more under 0x0F, so the
    // error names output byte 2 and the decoder is left at the end.
    const Bytes mask = {0xFF, 0xFF, 0x0F, 0xFF};
    SuppressionDecoder e(two);
    auto end = e.decode_record(mask, 4, 2);
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error(), SuppressionError::unexpected_end(2));
    EXPECT_EQ(e.read_1bit(), std::nullopt);

    // A whole byte read from the middle of a byte, at the end: the unread
    // bits are consumed.
    const Bytes single = {0xF0};
    SuppressionDecoder f(single);
    ASSERT_TRUE(f.read_1bit());
    // After one bit of 0xF0, a full-mask byte needs eight bits but seven remain: the error names
    // output byte 0, and the position moves to 8.
    EXPECT_EQ(f.decode_record(Bytes{0xFF}, 1, 1).error(), SuppressionError::unexpected_end(0));
    EXPECT_EQ(f.bit_position(), 8u);

    // Data and mask both too short: encode_record names the data,
    // suppression::encode the mask.
    SuppressionEncoder w;
    const Bytes data = {1, 2, 3};
    const Bytes mask2 = {0xFF};
    // Two records of two bytes need four data bytes and only three are given, so encode_record
    // fails and writes nothing. suppression::encode checks the mask first: two bytes needed, one
    // given.
    EXPECT_EQ(w.encode_record(data, mask2, 2, 2).error(), SuppressionError::source_too_short(4, 3));
    EXPECT_EQ(w.bit_count(), 0u);
    EXPECT_EQ(suppression::encode(data, mask2, 2, 2).error(), SuppressionError::mask_too_short(2, 1));
}

TEST(Suppression, WriterPacksMostSignificantFirst) {
    SuppressionEncoder w;
    // 101 goes into the top three bits, and finish pads the rest with zeros, giving 0xA0.
    w.write_nbits(0b101, 3);
    EXPECT_EQ(w.bit_count(), 3u);
    EXPECT_EQ(std::move(w).finish(), Bytes{0xA0});

    SuppressionEncoder n;
    // A width of zero writes nothing, so the sixteen bits of 0x1234 make two whole bytes.
    n.write_nbits(0xFFFF, 0);
    n.write_nbits(0x1234, 16);
    EXPECT_EQ(std::move(n).finish(), (Bytes{0x12, 0x34}));
}

TEST(Suppression, SpliceRemaining) {
    const Bytes ten = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x55, 0xAA};
    {
        SuppressionEncoder w;
        // Ten bytes hold 80 bits, so a start at bit 81 is too far; a start at bit 80 copies
        // nothing and succeeds.
        EXPECT_EQ(w.splice_remaining_from(ten, 81).error(), SuppressionError::source_too_short(81, 80));
    }
    {
        SuppressionEncoder w;
        ASSERT_TRUE(w.splice_remaining_from(ten, 80));
        EXPECT_EQ(w.bit_count(), 0u);
    }
    // From bit 3 into writers holding 0 to 7 bits: the bits come out as the
    // bit-by-bit copy gives them.
    for (unsigned held = 0; held < 8; ++held) {
        SuppressionEncoder fast;
        SuppressionEncoder slow;
        fast.write_nbits(0x55, held);
        slow.write_nbits(0x55, held);
        // From bit 3 on, the remaining 77 bits follow the held bits: with 5 held, 82 bits in all.
        ASSERT_TRUE(fast.splice_remaining_from(ten, 3));
        EXPECT_EQ(fast.bit_count(), held + 77u);
        for (std::uint64_t bit = 3; bit < 80; ++bit)
            slow.write_1bit(((ten[bit / 8] >> (7 - bit % 8)) & 1) != 0);
        EXPECT_EQ(std::move(fast).finish(), std::move(slow).finish()) << held;
    }
}

// Encoding and decoding through one mask keeps exactly the masked bits, at
// every alignment of the stream.
TEST(Suppression, RoundTripKeepsMaskedBits) {
    // Random rounds: record size 1 to 9, count 0 to 3, about a third of mask bytes FF, random
    // data, and 0 to 7 leading zero bits to vary the alignment.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const std::size_t size = 1 + rng() % 9;
        const std::size_t count = rng() % 4;
        Bytes mask(size);
        Bytes data(size * count);
        for (auto& m : mask)
            m = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng());
        const unsigned lead = rng() % 8;
        SuppressionEncoder w;
        w.write_nbits(0, lead);
        ASSERT_TRUE(w.encode_record(data, mask, size, count));
        const Bytes stream = std::move(w).finish();
        SuppressionDecoder d(stream);
        ASSERT_TRUE(d.read_nbits(lead));
        auto back = d.decode_record(mask, size, count);
        ASSERT_TRUE(back) << back.error().message();
        // Only masked bits survive: each output byte equals the data byte ANDed with the mask byte
        // at its place in the record, i % size.
        for (std::size_t i = 0; i < data.size(); ++i)
            EXPECT_EQ((*back)[i], data[i] & mask[i % size]);
    }
}

} // namespace
