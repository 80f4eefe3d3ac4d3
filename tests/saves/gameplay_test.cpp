/*
 * Checks that the gameplay head of a save decodes and encodes correctly for three releases: DOS
 * retail, Macintosh retail and DOS beta. The builders in save_builder make bit streams and set
 * known field values. The tests then decode those streams and compare the results field by field,
 * bit by bit and by stored bit count. They also check the error given for a stream that ends early
 * and the raw byte layouts the two byte orders give. Smaller tests cover GlobalFlags bit
 * addressing, the Champion setters and masks, and the round trip between SgWords and the dungeon
 * file header.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "saves/gameplay.h"
#include "saves/sgwords.h"
#include "support/internal_failure.h"
#include "support/save_builder.h"

namespace {

namespace fx = vek_fixtures;
using vek_saves::GameplaySections;
using vek_saves::SaveGameBuffer;
using vek_saves::SuppressionDecoder;
using vek_saves::SuppressionEncoder;
using vek_saves::SuppressionError;
using vek_saves::Timer;
using vek_saves::hero::Champion;
using Bytes = std::vector<std::uint8_t>;

// Every loop over releases runs each test once for these three; MacRetail is the only one whose
// decoded buffer reports big_endian, as FieldsAtTheirPlaces checks.
constexpr fx::Release releases[] = {fx::Release::DosRetail, fx::Release::MacRetail, fx::Release::DosBeta};

// Beta streams go through decode_beta, which takes no byte-order flag; the other two go through
// decode, with big_endian true only for MacRetail.
vek_saves::SuppressionResult<GameplaySections> decode(const Bytes& stream, fx::Release r) {
    if (r == fx::Release::DosBeta) return GameplaySections::decode_beta(stream);
    return GameplaySections::decode(stream, r == fx::Release::MacRetail);
}

// The head the library writes for what it decoded is the builder's head, bit for bit.
TEST(Gameplay, DecodesAndEncodesTheBuildersHead) {
    for (const auto r : releases) {
        for (std::uint32_t seed = 0; seed < 10; ++seed) {
            SCOPED_TRACE(seed);
            const auto b = fx::sample_save(r, seed);
            const Bytes stream = b.bit_stream();
            auto g = decode(stream, r);
            ASSERT_TRUE(g) << g.error().message();
            EXPECT_EQ(g->champions.size(), b.champions.size());
            EXPECT_EQ(g->timers.size(), b.timers.size());
            SuppressionEncoder w;
            g->encode(w, r == fx::Release::MacRetail, r == fx::Release::DosBeta);
            // The fixture works out the expected head length from the release and the two counts;
            // the library's own head_bits is asked below and must agree.
            const std::size_t bits = fx::head_bits(r, b.champions.size(), b.timers.size());
            EXPECT_EQ(w.bit_count(), bits);
            // The library's head_bits takes only the beta flag, so DOS and Macintosh heads of
            // equal counts must have the same length.
            EXPECT_EQ(
                GameplaySections::head_bits(r == fx::Release::DosBeta, b.champions.size(), b.timers.size()),
                bits);
            const Bytes head = std::move(w).finish();
            // The builder's stream holds more than the head, so the re-encoded head can only be as
            // long as it or shorter.
            ASSERT_LE(head.size(), stream.size());
            // Only the first `bits` bits are compared, so whatever fills the rest of the last byte
            // in either buffer does not matter.
            for (std::size_t bit = 0; bit < bits; ++bit) {
                // Bits run from the top of each byte: bit 10, for example, is byte 1 at shift 7 -
                // 2 = 5.
                const auto at = bit / 8;
                const auto shift = 7 - bit % 8;
                ASSERT_EQ((head[at] >> shift) & 1, (stream[at] >> shift) & 1) << bit;
            }
        }
    }
}

TEST(Gameplay, FieldsAtTheirPlaces) {
    for (const auto r : releases) {
        SCOPED_TRACE(static_cast<int>(r));
        auto b = fx::SaveBuilder::for_release(r);
        b.state.game_tick = 0x00ABCDEF;
        b.state.player_x = 0x13;
        b.state.heros_in_party_raw = 0x000C; // stored as 4
        // 0x0101 matches the 0x101 timers made below, so the count needs more than one byte and
        // index 0x100 is the last timer.
        b.state.timer_count_raw = 0x0101;
        b.state.last_creature_tick = 0x89ABCDEF;
        b.state.rain_strength = 0x5A;
        // The other fields that follow the layout's byte order.
        b.state.random_seed = 0x1234;
        b.state.last_action_tick = 0x00ABCDEF;
        b.state.rain_next_special = 0x00123456; // beyond the beta block
        b.champions.resize(4);
        fx::put_stat(b.champions[2], fx::champion_places(r).cur_hp, 0x0155, r);
        b.timers.resize(0x101);
        b.timers[0x100].val_a = 0x1234;
        b.timers[0x100].val_b = 0x5678;
        b.timers[0x100].w_00 = 0xBEEF;
        b.timers[0x100].ttype = 61;
        // The dummy_a bits are not kept by the timer mask, so they decode as 0 below.
        b.timers[0x100].dummy_a = 0xFFFF;
        b.effects.b_03 = 0x66;
        b.effects.b_04 = 0x77; // not stored in a beta save
        b.global_words[63] = 0xBEEF;
        // Byte 7 with 0x80 set is flag 63 (63 / 8 = 7, bit 63 % 8 = 7), as the flag checks below
        // read it.
        b.global_flags[7] = 0x80;
        auto g = decode(b.bit_stream(), r);
        ASSERT_TRUE(g) << g.error().message();
        const SaveGameBuffer& s = g->savegamebuffer;
        EXPECT_EQ(s.game_tick, 0x00ABCDEFu);
        EXPECT_EQ(s.player_x, 0x13);
        EXPECT_EQ(s.heros_in_party_raw, 4);
        EXPECT_EQ(s.timer_count_raw, 0x101);
        EXPECT_EQ(s.last_creature_tick, 0x89ABCDEFu);
        EXPECT_EQ(s.rain_strength, 0x5A);
        EXPECT_EQ(s.random_seed, 0x1234u);
        EXPECT_EQ(s.last_action_tick, 0x00ABCDEFu);
        // The beta block has no place for this field, so a beta decode leaves it 0.
        EXPECT_EQ(s.rain_next_special, r == fx::Release::DosBeta ? 0u : 0x00123456u);
        EXPECT_EQ(s.big_endian, r == fx::Release::MacRetail);
        ASSERT_EQ(g->champions.size(), 4u);
        const Champion& c = g->champions[2];
        EXPECT_EQ(c.word_at(fx::champion_places(r).cur_hp), 0x0155);
        ASSERT_EQ(g->timers.size(), 0x101u);
        const Timer& t = g->timers[0x100];
        EXPECT_EQ(t.val_a_lo, 0x34);
        EXPECT_EQ(t.val_a_hi, 0x12);
        EXPECT_EQ(t.val_b_lo, 0x78);
        EXPECT_EQ(t.val_b_hi, 0x56);
        EXPECT_EQ(t.w_00, 0xBEEF);
        EXPECT_EQ(t.ttype, 61);
        EXPECT_EQ(t.dummy_a_lo, 0);
        EXPECT_EQ(t.dummy_a_hi, 0);
        // Byte 6 of the timer's raw view is the first byte of val_a in the save's order: the high
        // byte 0x12 on the Macintosh, the low byte 0x34 otherwise.
        EXPECT_EQ(t.as_bytes()[6], r == fx::Release::MacRetail ? 0x12 : 0x34);
        EXPECT_EQ(g->effects.b_03, 0x66);
        // A beta save's effects keep no b_04, so it decodes as 0 there.
        EXPECT_EQ(g->effects.b_04, r == fx::Release::DosBeta ? 0 : 0x77);
        EXPECT_EQ(g->global_words.words[63], 0xBEEF);
        EXPECT_TRUE(g->global_flags.flag(63));
        EXPECT_FALSE(g->global_flags.flag(62));
    }
}

TEST(Gameplay, TimerCountBitsPerLayout) {
    SaveGameBuffer s;
    s.timer_count_raw = 0x1FF;
    s.big_endian = false;
    // In the little-endian layout, bytes 20 and 21 hold the count low byte first: 0x1FF gives
    // 0xFF, 0x01.
    EXPECT_EQ(s.as_bytes()[20], 0xFF);
    EXPECT_EQ(s.as_bytes()[21], 0x01);
    s.timer_count_raw = 0x0102;
    EXPECT_EQ(s.as_bytes()[20], 0x02);
    EXPECT_EQ(s.as_bytes()[21], 0x01);
    s.big_endian = true;
    // The big-endian layout does not hold the count as a plain big-endian word (0x0102 gives 0x81,
    // 0x00), so as_bytes and from_decoded_bytes must share that arrangement.
    EXPECT_EQ(s.as_bytes()[20], 0x81);
    EXPECT_EQ(s.as_bytes()[21], 0x00);
    const auto bytes = s.as_bytes();
    // Reading the raw view back with big_endian true must give an equal buffer, count included.
    EXPECT_EQ(SaveGameBuffer::from_decoded_bytes(bytes, true).value(), s);
}

TEST(Gameplay, HeadLengthAndEarlyEnd) {
    // 214 + 1600 + 16 = 1830 bits: 229 bytes hold them, 228 end in the effects.
    auto b = fx::SaveBuilder::for_release(fx::Release::DosRetail);
    Bytes stream = b.bit_stream();
    ASSERT_EQ(stream.size(), 229u);
    EXPECT_TRUE(GameplaySections::decode(stream, false));
    stream.pop_back();
    // Cut one byte short, the decode fails instead of reading past the end; the error's argument
    // is 4 here and 0 for the empty stream below.
    EXPECT_EQ(GameplaySections::decode(stream, false).error(), SuppressionError::unexpected_end(4));
    // Empty: the game-state block's first byte.
    EXPECT_EQ(GameplaySections::decode({}, false).error(), SuppressionError::unexpected_end(0));
}

TEST(Gameplay, BetaMarkerIsSkippedNotCompared) {
    auto b = fx::sample_save(fx::Release::DosBeta, 2);
    const auto reference = GameplaySections::decode_beta(b.bit_stream());
    ASSERT_TRUE(reference);
    // Only the two marker bytes change, and the decode must be equal to the reference.
    b.beta_marker = {0x00, 0xFF};
    EXPECT_EQ(GameplaySections::decode_beta(b.bit_stream()).value(), *reference);
    // A beta stream of one byte starts reading behind it, at its end.
    auto one = SaveGameBuffer::decode_from_suppression_beta(Bytes{0x7F});
    EXPECT_EQ(one.error(), SuppressionError::unexpected_end(0));
    auto consumed = SaveGameBuffer::decode_from_suppression_beta(b.bit_stream());
    ASSERT_TRUE(consumed);
    // 214 bits round up to 27 bytes (26 * 8 = 208 is too few), after the two marker bytes.
    EXPECT_EQ(consumed->second, 2u + 27u); // the marker, then 214 bits
    auto retail = SaveGameBuffer::decode_from_suppression(
        fx::sample_save(fx::Release::DosRetail, 2).bit_stream(), false);
    ASSERT_TRUE(retail);
    // A retail stream has no marker, so the same head takes 27 bytes.
    EXPECT_EQ(retail->second, 27u);
}

// Each from_decoded_bytes refuses a buffer one byte short of its type's size (60, 6, 12 and 263
// bytes) and reports the expected size and the size it got.
TEST(Gameplay, BuildersCheckLengths) {
    const Bytes b59(59), b5(5), b11(11), b262(262);
    EXPECT_EQ(SaveGameBuffer::from_decoded_bytes(b59, false).error(),
              SuppressionError::length_mismatch(60, 59));
    EXPECT_EQ(vek_saves::SaveEffects::from_decoded_bytes(b5).error(),
              SuppressionError::length_mismatch(6, 5));
    EXPECT_EQ(Timer::from_decoded_bytes(b11, true).error(), SuppressionError::length_mismatch(12, 11));
    EXPECT_EQ(Champion::from_decoded_bytes(b262, true).error().message(),
              "size mismatch: expected 263 bytes, got 262");
}

// Flag n lives in bytes[n / 8] at bit n % 8: flag 63 is 0x80 of byte 7 and flag 9 is 0x02 of byte
// 1.
TEST(GlobalFlags, BitsAndBounds) {
    vek_saves::GlobalFlags f;
    f.set_flag(63, true);
    EXPECT_EQ(f.bytes[7], 0x80);
    f.set_flag(9, true);
    EXPECT_EQ(f.bytes[1], 0x02);
    f.set_flag(63, false);
    EXPECT_EQ(f.bytes[7], 0x00);
    // An index past 63 throws InternalFailure instead of returning a value, so the read must not
    // complete.
    try {
        (void)f.flag(64);
        FAIL() << "no failure";
    } catch (const vek::InternalFailure& e) {
        EXPECT_STREQ(e.what(), "var must be in 0..64, got 64");
    }
}

TEST(Champion, SettersAndMasks) {
    Champion mac;
    mac.big_endian = true;
    // On the Macintosh, cur_hp sits at raw 52 and 53, high byte first; the DOS checks below find
    // it at 54 and 55, low byte first.
    mac.set_cur_hp(0x1234);
    EXPECT_EQ(mac.raw[52], 0x12);
    EXPECT_EQ(mac.raw[53], 0x34);
    Champion dos;
    dos.set_cur_hp(0x1234);
    dos.set_water(0xABCD);
    EXPECT_EQ(dos.raw[54], 0x34);
    EXPECT_EQ(dos.raw[55], 0x12);
    EXPECT_EQ(dos.raw[70], 0xCD);
    EXPECT_EQ(dos.raw[71], 0xAB);

    // Through its own mask a champion keeps exactly the masked bits.
    Champion full;
    // All bytes start at 0xFF, so after the round trip any byte that comes back 0 has no stored
    // bits in the mask.
    full.raw.fill(0xFF);
    // Eight characters are copied with no terminator, filling bytes 0 to 7 of name1.
    std::copy_n("SIXCHARS", 8, full.name1_mut().begin());
    SuppressionEncoder w;
    full.encode_to_suppression(w);
    // 1045 is the number of bits set in the DOS champion mask, as StoredBitCounts checks.
    EXPECT_EQ(w.bit_count(), 1045u);
    const Bytes stream = std::move(w).finish();
    SuppressionDecoder d(stream);
    auto back = vek_saves::hero::decode_champions(d, 1, false);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].raw[7], 0);
    EXPECT_EQ((*back)[0].raw[27], 0);
    // Byte 0 comes back as the name's first character masked to its low seven bits.
    EXPECT_EQ((*back)[0].raw[0], 'S' & 0x7F);
    EXPECT_EQ((*back)[0].raw[200], 0);
    SuppressionDecoder none(stream);
    // Decoding zero champions gives an empty list and reads no bits at all.
    EXPECT_TRUE(vek_saves::hero::decode_champions(none, 0, false).value().empty());
    EXPECT_EQ(none.bit_position(), 0u);
}

// Every mask stores as many bits as the format says it does.
TEST(Masks, StoredBitCounts) {
    // The stored bit count of a record is the number of bits set across all its mask bytes.
    auto bits = [](std::span<const std::uint8_t> mask) {
        std::size_t n = 0;
        for (const std::uint8_t m : mask)
            n += static_cast<std::size_t>(std::popcount(m));
        return n;
    };
    namespace hero = vek_saves::hero;
    // Each row gives a mask's byte size and its stored bit count. The beta game-state block is
    // four bytes shorter yet stores the same 214 bits, and the beta champion stores three bits
    // fewer.
    const struct {
        const char* name;
        std::span<const std::uint8_t> mask;
        std::size_t size;
        std::size_t bits;
    } cases[] = {
        {"DOS champion", hero::champion_dos_mask, 263, 1045},
        {"Macintosh champion", hero::champion_mac_mask, 263, 1045},
        {"beta champion", hero::champion_beta_mask, 263, 1042},
        {"game-state block", vek_saves::savegamebuffer_mask, 60, 214},
        {"beta game-state block", vek_saves::savegamebuffer_beta_mask, 56, 214},
        {"effects", vek_saves::effects_mask, 6, 16},
        {"beta effects", vek_saves::effects_beta_mask, 4, 8},
        {"timer", vek_saves::timer_mask, 12, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mask.size(), c.size);
        EXPECT_EQ(bits(c.mask), c.bits);
    }
}

TEST(SgWords, InverseOfTheHeader) {
    vek_dungeon::FileHeader h;
    h.random_seed = 0x1111;
    h.map_data_size = 0x2222;
    h.n_maps = 0x33;
    h.padding = 0x44;
    h.text_data_size = 0x5555;
    h.start_party_pos = 0x6666;
    h.obj_list_size = 0x7777;
    for (std::size_t c = 0; c < 16; ++c)
        h.n_records[c] = static_cast<std::uint16_t>(0x100 + c);
    // words[2] = 0x4433 shows n_maps in the low byte and padding in the high byte; words[21] =
    // 0x10F is n_records[15], so the sixteen record counts fill words 6 to 21.
    const auto words = vek_saves::SgWords::from_file_header(h);
    EXPECT_EQ(words.words[2], 0x4433);
    EXPECT_EQ(words.words[21], 0x10F);
    // Turning the words back into a header must give the header field for field.
    EXPECT_EQ(words.to_file_header(), h);
}

} // namespace
