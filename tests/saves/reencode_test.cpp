/*
 * Checks that a parsed save, rebuilt through to_bytes_from_gameplay from its decoded gameplay
 * sections, matches what the builder writes. Unchanged gameplay gives the file back, edits give
 * the builder's file with the same edits, and a stored stream shorter than the head fails with
 * source_too_short. Each test parses through the helper below, which reads big-endian only for the
 * Macintosh retail release and uses the beta decoder only for the DOS beta. The last tests cover a
 * head that reaches into the flush byte, a rewritten beta marker, and SaveFileFull choosing
 * between the stored file and a rebuilt head.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "saves/gameplay.h"
#include "saves/reencode.h"
#include "saves/sksave.h"
#include "support/save_builder.h"

namespace {

namespace fx = vek_fixtures;
using vek_saves::GameplaySections;
using vek_saves::SaveFile;
using vek_saves::SaveFileFull;
using vek_saves::SuppressionError;
using Bytes = std::vector<std::uint8_t>;

// The three releases that every loop covers; MacRetail is the only big-endian one.
constexpr fx::Release releases[] = {fx::Release::DosRetail, fx::Release::MacRetail, fx::Release::DosBeta};

struct Parsed {
    SaveFile save;
    GameplaySections gameplay;
};

// Parses in the release's byte order, then decodes the gameplay sections with decode_beta for
// DosBeta and with decode, in the same byte order, for the retail releases.
Parsed parse(const Bytes& file, fx::Release r) {
    const bool big = r == fx::Release::MacRetail;
    auto save = SaveFile::parse(file, big);
    EXPECT_TRUE(save) << save.error().message();
    auto g = r == fx::Release::DosBeta ? GameplaySections::decode_beta(save->bitstream)
                                       : GameplaySections::decode(save->bitstream, big);
    EXPECT_TRUE(g) << g.error().message();
    return {*save, *g};
}

TEST(Reencode, UnchangedGameplayGivesTheFileBack) {
    for (const auto r : releases) {
        // Twelve seeds give twelve different sample saves per release, and SCOPED_TRACE names the
        // seed in any failure.
        for (std::uint32_t seed = 0; seed < 12; ++seed) {
            SCOPED_TRACE(seed);
            const Bytes file = fx::sample_save(r, seed).build();
            Parsed p = parse(file, r);
            // With nothing changed, the re-encode must reproduce every byte, including bits that
            // lie outside the decoded sections.
            auto out = p.save.to_bytes_from_gameplay(p.gameplay);
            ASSERT_TRUE(out) << out.error().message();
            EXPECT_EQ(*out, file);
        }
    }
}

// A changed value changes only its own bits: the result is the file the
// builder writes with the same change.
TEST(Reencode, AnEditChangesOnlyItsBits) {
    for (const auto r : releases) {
        SCOPED_TRACE(static_cast<int>(r));
        auto b = fx::sample_save(r, 4); // four champions
        Parsed p = parse(b.build(), r);
        ASSERT_EQ(p.gameplay.champions.size(), 4u);
        // The new x is masked to five bits, so it wraps: a player_x of 31 becomes (31 + 1) & 0x1F
        // = 0.
        p.gameplay.savegamebuffer.player_x = static_cast<std::uint16_t>((b.state.player_x + 1) & 0x1F);
        p.gameplay.champions[3].set_max_mp(0x0123);
        p.gameplay.global_words.words[5] = 0xC0DE;
        // The builder receives the same three edits, so its build is the exact output the library
        // must produce.
        b.state.player_x = p.gameplay.savegamebuffer.player_x;
        fx::put_stat(b.champions[3], fx::champion_places(r).max_mp, 0x0123, r);
        b.global_words[5] = 0xC0DE;
        const Bytes expected = b.build();
        auto out = p.save.to_bytes_from_gameplay(p.gameplay);
        ASSERT_TRUE(out) << out.error().message();
        // Checking the size first gives a clearer failure when the lengths differ.
        EXPECT_EQ(out->size(), expected.size());
        EXPECT_EQ(*out, expected);
    }
}

TEST(Reencode, StoredStreamShorterThanTheHead) {
    auto b = fx::SaveBuilder::for_release(fx::Release::DosRetail);
    Bytes file = b.build();
    Parsed p = parse(file, fx::Release::DosRetail);
    // The head of the default DOS save is 1830 bits, which is 229 stream bytes less 2 padding
    // bits; the 88 reported is eleven bytes of bits, one byte more than the ten kept.
    p.save.bitstream.resize(10);
    auto out = p.save.to_bytes_from_gameplay(p.gameplay);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), SuppressionError::source_too_short(1830, 88));
    EXPECT_EQ(out.error().message(), "source buffer too short: need 1830 bytes, got 88");
}

// The head may reach into the flush byte; the splice then keeps the bits of
// the flush byte behind it.
TEST(Reencode, HeadReachingIntoTheFlushByte) {
    auto b = fx::SaveBuilder::for_release(fx::Release::DosRetail);
    Bytes file = b.build(); // 229 stream bytes, the last 2 bits padding
    Parsed p = parse(file, fx::Release::DosRetail);
    SaveFile cut = p.save;
    // The last stream byte becomes the flush byte with its two padding bits set, so the 1830-bit
    // head now ends inside the flush byte. The splice must keep those two bits as they stand.
    cut.flush_byte = cut.bitstream.back() | 0x03;
    cut.bitstream.pop_back();
    auto out = cut.to_bytes_from_gameplay(p.gameplay);
    ASSERT_TRUE(out) << out.error().message();
    // The expected bytes are the cut save written back as stored, padding bits included.
    EXPECT_EQ(*out, cut.to_bytes(false));
}

TEST(Reencode, BetaStreamAlwaysOpensWithTheMarker) {
    auto b = fx::sample_save(fx::Release::DosBeta, 1);
    // The file carries a different marker, and the parse accepts it.
    b.beta_marker = {0x12, 0x34};
    Parsed p = parse(b.build(), fx::Release::DosBeta);
    auto out = p.save.to_bytes_from_gameplay(p.gameplay);
    ASSERT_TRUE(out);
    // The re-encoded beta stream opens with 7F 49 whatever marker was read, so the expected file
    // is rebuilt with that marker.
    b.beta_marker = {0x7F, 0x49};
    EXPECT_EQ(*out, b.build());
}

TEST(Reencode, SaveFileFullWritesTheStoredFileOrTheHead) {
    const Bytes file = fx::sample_save(fx::Release::MacRetail, 3).build();
    Parsed p = parse(file, fx::Release::MacRetail);
    SaveFileFull full;
    full.gameplay = p.gameplay;
    full.save = p.save;
    full.header = p.save.header;
    full.dungeon_header = p.save.dungeon_header;
    // Flipping the low bit of player_y changes only the decoded gameplay; to_bytes still returns
    // the stored file unchanged.
    full.gameplay.savegamebuffer.player_y =
        static_cast<std::uint16_t>(p.gameplay.savegamebuffer.player_y ^ 1);
    EXPECT_EQ(full.to_bytes(), file);

    // Map information without decoded tile chains: the stored record stream
    // is copied from the end of the new head, as without map information.
    auto plain = full.to_bytes_from_fields(std::nullopt, nullptr);
    // The map information gives one map: tiles {0x20}, width 1, height 1, map offset 0, in the
    // field order DungeonMapInfo is filled with.
    auto with_map = full.to_bytes_from_fields(vek_dungeon::DungeonMapInfo{{{0x20}, 1, 1, 0}}, nullptr);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(with_map);
    EXPECT_EQ(*plain, *with_map);
    // A head built from the fields carries the player_y edit, so it differs from the file while
    // keeping its size.
    EXPECT_NE(*plain, file);
    EXPECT_EQ(plain->size(), file.size());
}

} // namespace
