// Properties of the full decode and re-encode over generated saves of the
// three releases: the decode reads what the builder wrote, the re-encode
// gives back the stored bits, a flipped bit never breaks the decoder, and
// chains nest 128 calls deep but not 129.
#include <gtest/gtest.h>

#include <random>

#include "saves/checkcode/coder.h"
#include "stream_support.h"

namespace {

using namespace stream_test;

// For each release and 24 seeds, the sample is decoded with an archive built from its own spec.
// The decode must be whole and match the builder's read records, and re-encoding from the fields
// must give the file back byte for byte.
TEST(StreamProperty, DecodeReadsWhatWasWrittenAndReencodeGivesBackTheFile) {
    for (const auto release : releases) {
        for (std::uint32_t seed = 0; seed < 24; ++seed) {
            SCOPED_TRACE(testing::Message() << "release " << static_cast<int>(release) << " seed " << seed);
            const auto sample = fx::sample_stream_save(release, seed);
            const Built b = built(sample.save);
            // The same archive is passed to both decode_full and to_bytes_from_fields, so both
            // directions see the same data.
            const Bytes archive_bytes = archive_for(sample.spec);
            const auto archive = vek_graphics::Archive::parse(archive_bytes).value();
            auto full = b.save.decode_full(b.map_info, &archive);
            ASSERT_TRUE(full) << full.error().message();
            EXPECT_EQ(full->record_stream_state, vek_saves::RecordStreamState::Whole);
            expect_stream(full->record_stream, sample.read);
            auto bytes = full->to_bytes_from_fields(b.map_info, &archive);
            ASSERT_TRUE(bytes) << bytes.error().message();
            EXPECT_EQ(*bytes, b.file);
        }
    }
}

} // namespace

namespace {

// A save of the release whose one map's first tile holds `levels` chests
// nested in one another as its appended objects.
fx::StreamSave nested_save(fx::Release release, std::size_t levels) {
    // Starts from the release's builder with an empty spec and read list, both filled below.
    fx::StreamSave s{fx::SaveBuilder::for_release(release), {}, {}};
    // The one map of the dungeon; the first tile entry of the spec receives the nested chests.
    s.save.dungeon.add(fx::make_map(2, 2));
    fx::StreamTile tile;
    tile.appended.push_back(fx::nested_chests(levels, release));
    s.spec.tiles.push_back(tile);
    s.spec.after = {0xC3, 0x3C};
    // Writes the spec's stream into the save and keeps what the builder says a decoder reads.
    s.read = fx::write_record_stream(s.save, s.spec);
    return s;
}

// 127 chests plus the tile's own chain make 128 calls, exactly the limit, so the decode is whole
// and re-encodes to the file.
TEST(StreamProperty, ChainsNest128CallsDeepButNot129) {
    for (const auto release : releases) {
        // The tile's chain is the first call; each chest opens one more.
        const Built deepest = built(nested_save(release, 127).save);
        auto full = deepest.save.decode_full(deepest.map_info, nullptr);
        ASSERT_TRUE(full) << full.error().message();
        ASSERT_EQ(full->record_stream_state, vek_saves::RecordStreamState::Whole);
        EXPECT_EQ(full->to_bytes_from_fields(deepest.map_info, nullptr).value(), deepest.file);

        // With 128 chests the 129th call exceeds the limit. Without an archive the decode succeeds
        // but marks the stream Partial with the error in the gap; with an archive the same limit
        // fails the whole decode.
        const Built deeper = built(nested_save(release, 128).save);
        auto partial = deeper.save.decode_full(deeper.map_info, nullptr);
        ASSERT_TRUE(partial) << partial.error().message();
        EXPECT_EQ(partial->record_stream_state, vek_saves::RecordStreamState::Partial);
        EXPECT_EQ(partial->record_stream_gap->error.message(),
                  "checkcode chain recursion exceeded depth limit 128");
        const Bytes archive_bytes = archive_for({});
        const auto archive = vek_graphics::Archive::parse(archive_bytes).value();
        auto failed = deeper.save.decode_full(deeper.map_info, &archive);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), "checkcode chain recursion exceeded depth limit 128");

        // The encoder refuses the 129th call as well.
        auto* innermost = &full->record_stream.tile_chains[0].appended_records.records[0];
        while (!innermost->sub_records.empty())
            innermost = &innermost->sub_records[0];
        innermost->sub_records.push_back(*innermost);
        auto refused = full->to_bytes_from_fields(deepest.map_info, nullptr);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "checkcode chain recursion exceeded depth limit 128");
    }
}

TEST(StreamProperty, FlippedBitsNeverBreakTheDecoder) {
    // The fixed seed keeps the flipped bits the same on every run.
    std::mt19937 rng(0xF11B);
    for (const auto release : releases) {
        for (std::uint32_t seed = 0; seed < 6; ++seed) {
            const auto sample = fx::sample_stream_save(release, seed);
            const Built b = built(sample.save);
            const Bytes archive_bytes = archive_for(sample.spec);
            const auto archive = vek_graphics::Archive::parse(archive_bytes).value();
            // The file ends with the stream and one trailing byte, so the stream starts at the
            // file size minus one minus the stream length.
            const std::size_t stream_start = b.file.size() - 1 - b.save.bitstream.size();
            for (int round = 0; round < 40; ++round) {
                Bytes file = b.file;
                // Round r flips 1 + r % 4 bits, between one and four, each chosen anywhere in the
                // stream or the trailing byte.
                for (int flips = 0; flips < 1 + round % 4; ++flips) {
                    const std::size_t bit = rng() % ((file.size() - stream_start) * 8);
                    // Bits count from the most significant end of each byte: bit 10 is mask 0x20
                    // in the second byte.
                    file[stream_start + bit / 8] ^= static_cast<std::uint8_t>(0x80u >> (bit % 8));
                }
                // Parsing uses value(), which relies on the header being untouched; every flip
                // lands at or after stream_start.
                const auto save = parse(file, release);
                for (const vek_graphics::Archive* with :
                     {static_cast<const vek_graphics::Archive*>(nullptr), &archive}) {
                    // Each flipped file is decoded without and with the archive. A failed or
                    // partial decode is allowed and skipped; only whole decodes must re-encode.
                    auto full = save.decode_full(b.map_info, with);
                    if (!full || full->record_stream_state != vek_saves::RecordStreamState::Whole) continue;
                    // Whatever a whole decode read, the re-encode writes again.
                    auto again = full->to_bytes_from_fields(b.map_info, with);
                    ASSERT_TRUE(again) << again.error().message();
                    // A beta stream always re-encodes with the 7F 49 marker, so when a flip lands
                    // in the marker the output cannot equal the flipped file, and only success is
                    // checked.
                    const bool marker_hit =
                        beta(release) && (file[stream_start] != 0x7F || file[stream_start + 1] != 0x49);
                    if (!marker_hit) {
                        EXPECT_EQ(*again, file);
                    }
                }
            }
        }
    }
}

} // namespace
