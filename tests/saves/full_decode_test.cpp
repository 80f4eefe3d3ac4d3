// The full decode: its partial results, the partial decoders, the views of
// the raw sections, the masks taken from an archive, and the re-encode of
// what it read.
#include <gtest/gtest.h>

#include "saves/class_masks.h"
#include "saves/gameplay.h"
#include "stream_support.h"
#include "support/graphics_builder.h"

namespace {

using namespace stream_test;
using vek_saves::RecordStreamState;

// A sample save whose bit stream is cut `keep` bits after the end of its head.
Built cut_after_head(fx::Release release, std::uint32_t seed, std::size_t keep) {
    auto s = fx::sample_stream_save(release, seed);
    Bytes all = s.save.tail;
    if (s.save.tail_extra_bits != 0) all.push_back(s.save.tail_extra);
    // The tail starts after the head, which ends mid-byte: rebuild the tail
    // to hold only `keep` of its bits.
    fx::BitSink sink;
    for (std::size_t i = 0; i < keep && i / 8 < all.size(); ++i)
        sink.bit((all[i / 8] >> (7 - i % 8) & 1) != 0);
    const std::size_t kept = sink.count();
    Bytes tail = sink.finish();
    s.save.tail_extra_bits = static_cast<unsigned>(kept % 8);
    s.save.tail_extra = kept % 8 == 0 ? 0 : tail.back();
    if (kept % 8 != 0) tail.pop_back();
    s.save.tail = tail;
    return built(s.save);
}

TEST(FullDecode, AStreamEndingInTheRecordStreamDecodesInPartWithoutAnArchive) {
    // Seed 4: a party of four, timers, several maps.
    const Built b = cut_after_head(fx::Release::DosRetail, 4, 200);
    auto full = b.save.decode_full(b.map_info, nullptr);
    ASSERT_TRUE(full) << full.error().message();
    EXPECT_EQ(full->record_stream_state, RecordStreamState::Partial);
    ASSERT_TRUE(full->record_stream_gap);
    const auto& stream = full->record_stream;
    // The reader stops at the end of the buffer (the flush byte included).
    EXPECT_EQ(stream.phase7_end_bit, 8 * (b.save.bitstream.size() + 1));
    EXPECT_TRUE(stream.tile_chains.empty());
    EXPECT_TRUE(stream.cloud_postfix.empty());
    EXPECT_EQ(stream.raw_arrays, b.save.raw_record_arrays);

    // Asked to write the record stream, the re-encode refuses; without map
    // information it carries the stored stream over.
    auto refused = full->to_bytes_from_fields(b.map_info, nullptr);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.error().message().rfind("cannot encode `record_stream`: it was only partly decoded (the ", 0),
        0u)
        << refused.error().message();
    EXPECT_EQ(full->to_bytes_from_fields(std::nullopt, nullptr).value(), b.file);

    // With an archive the tile chains' failure fails the decode.
    const Bytes archive_bytes = archive_for({});
    const auto archive = vek_graphics::Archive::parse(archive_bytes).value();
    auto failed = b.save.decode_full(b.map_info, &archive);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), vek_saves::SuppressionError::Kind::UnexpectedEnd);
}

TEST(FullDecode, ADecodedStreamWhoseInventoriesNoLongerMatchThePartyIsNotPassedOver) {
    const auto s = fx::sample_stream_save(fx::Release::DosRetail, 4);
    const Built b = built(s.save);
    auto full = b.save.decode_full(b.map_info, nullptr).value();
    ASSERT_EQ(full.record_stream.champion_inventory.size(), 4u);
    full.record_stream.champion_inventory.pop_back();
    EXPECT_EQ(full.to_bytes_from_fields(b.map_info, nullptr).error().message(),
              "cannot encode `champion_inventory`: 3 inventories where savegamebuffer.heros_in_party_raw & 7 "
              "announces 4, so the decoded record stream would not be written");
    // A stream that was never decoded is passed over, the stored one copied.
    full.record_stream_state = RecordStreamState::NotDecoded;
    EXPECT_EQ(full.to_bytes_from_fields(b.map_info, nullptr).value(), b.file);
}

TEST(FullDecode, UnreadableTimersLeaveAnEmptyList) {
    auto s = fx::sample_stream_save(fx::Release::MacRetail, 3); // three timers
    ASSERT_FALSE(s.save.timers.empty());
    // Announce more timers than the stream holds.
    s.save.state.timer_count_raw = 400;
    const Built b = built(s.save);
    auto full = b.save.decode_full(b.map_info, nullptr).value();
    EXPECT_TRUE(full.gameplay.timers.empty());
    EXPECT_EQ(full.record_stream_state, RecordStreamState::Partial);
    EXPECT_EQ(full.record_stream_gap->step, "timers");
}

TEST(FullDecode, BetaSaveWithAnEmptyBitStream) {
    fx::SaveBuilder s = fx::SaveBuilder::for_release(fx::Release::DosBeta);
    auto file = s.build();
    // Keep the headers and the dungeon sections, then only the flush byte.
    const Built b = built(s);
    file.resize(file.size() - 1 - b.save.bitstream.size());
    file.push_back(0xEE);
    const auto save = parse(file, fx::Release::DosBeta);
    ASSERT_TRUE(save.bitstream.empty());
    auto full = save.decode_full(b.map_info, nullptr);
    ASSERT_FALSE(full);
    // The reader starts at byte 1 of the one-byte buffer: nothing to read.
    EXPECT_EQ(full.error().message(), "unexpected end of compressed input at output byte 0");
}

TEST(FullDecode, PartialDecodersAndViews) {
    for (const auto release : releases) {
        auto s = fx::sample_stream_save(release, 2);
        s.save.dungeon.text_words = {0x1D1F, 0x0000};
        s.save.dungeon.add(fx::text(0xFFFE, 0x0000)); // "HI" at word 0
        s.save.dungeon.add(fx::text(0xFFFE, 0x0002)); // not an inscription
        s.save.dungeon.add(fx::text(0xFFFE, 0x0004)); // nor this
        s.save.dungeon.add(fx::text(0xFFFE, 5 << 3)); // beyond the words
        const Built b = built(s.save);
        const auto& save = b.save;

        const auto [sgb, consumed] = save.decode_savegamebuffer().value();
        EXPECT_EQ(sgb.heros_in_party_raw, s.save.state.heros_in_party_raw);
        EXPECT_EQ(consumed, beta(release) ? 2u + 27 : 27u);
        if (!beta(release)) {
            const auto [start, reader] = save.decode_suppression_start().value();
            EXPECT_EQ(start, sgb);
            EXPECT_EQ(reader.bit_position(), 214u);
            const auto [gameplay, arrays] = save.decode_with_raw_arrays().value();
            EXPECT_EQ(gameplay, save.decode_gameplay_sections().value());
            EXPECT_EQ(arrays, save.raw_record_arrays);
            const auto [same, stream] = save.decode_with_record_stream().value();
            EXPECT_EQ(stream.raw_arrays, save.raw_record_arrays);
            EXPECT_TRUE(stream.tile_chains.empty());
            EXPECT_EQ(stream.phase7_end_bit, 0u);
        }

        EXPECT_EQ(save.door_records().size(), s.save.dungeon.records[0].size());
        EXPECT_EQ(save.teleporter_records().size(), s.save.dungeon.records[1].size());
        EXPECT_EQ(save.actuator_records().size(), s.save.dungeon.records[3].size());
        const auto texts = save.text_records();
        ASSERT_EQ(texts.size(), s.save.dungeon.records[2].size());
        const std::size_t first = texts.size() - 4;
        auto inscriptions = save.inscriptions();
        // Of the four texts added last, only the first is an inscription.
        std::erase_if(inscriptions, [first](const auto& i) { return i.first < first; });
        EXPECT_EQ(inscriptions, (std::vector<std::pair<std::size_t, std::string>>{{first, "HI"}}));
        EXPECT_EQ(save.text_database().value().words.size(), 2u);
        EXPECT_EQ(save.sg_words().to_file_header(), save.dungeon_header);
    }
}

TEST(FullDecode, SaveTilesAndTheirPlaces) {
    auto s = fx::sample_stream_save(fx::Release::DosRetail, 0);
    const Built b = built(s.save);
    auto info = b.map_info;
    // The save's own tiles replace the dungeon's where they fit.
    for (auto& m : info)
        std::fill(m.tiles.begin(), m.tiles.end(), 0xEE);
    auto mine = b.save.save_map_info(info);
    EXPECT_EQ(mine, b.map_info);
    info[0].tiles.pop_back();
    info[1].map_offset = static_cast<std::uint16_t>(b.save.map_data.size());
    mine = b.save.save_map_info(info);
    EXPECT_EQ(mine[0].tiles, info[0].tiles);
    EXPECT_EQ(mine[1].tiles, info[1].tiles);

    const auto& m0 = b.map_info[0];
    EXPECT_EQ(b.save.tile_at(b.map_info, 0, 1, 1), m0.tiles[m0.height + 1]);
    EXPECT_FALSE(b.save.tile_at(b.map_info, 0, m0.width, 0));
    EXPECT_FALSE(b.save.tile_at(b.map_info, 0, 0, m0.height));
    EXPECT_FALSE(b.save.tile_at(b.map_info, b.map_info.size(), 0, 0));
}

TEST(ClassMasks, FromTheArchivesEntries) {
    fx::graphics::ArchiveBuilder plain;
    plain.add(1, 1, 1, 1, {1});
    const Bytes plain_bytes = plain.build();
    const auto empty = vek_graphics::Archive::parse(plain_bytes).value();
    EXPECT_EQ(vek_saves::compute_moneybox_cls2_mask(empty), 0);
    // Without entries each species is its own form: the alternate forms
    // 0 to 12, 20, 37 to 39, 45, 51, 56, 59, 60 and 63.
    EXPECT_EQ(vek_saves::compute_creature_alt_species_mask(empty),
              (vek_saves::SpeciesMask{0xFF, 0x1F, 0x10, 0x00, 0xE0, 0x20, 0x08, 0x99}));

    fx::graphics::ArchiveBuilder a;
    a.add(20, 1, 5, 64, {7});
    a.add_inline(20, 6, 5, 64, 1);   // names payload 1
    a.add_inline(20, 3, 5, 64, 99);  // names no payload: yields nothing
    a.add(20, 2, 5, 63, {7});        // another sub-index
    a.add_inline(15, 70, 11, 5, 20); // species 70 takes form 20
    a.add_inline(15, 0, 11, 5, 13);  // species 0 takes form 13
    a.add_inline(15, 1, 11, 4, 64);  // species 1: form 64, beyond the table
    a.add_inline(15, 21, 11, 4, 2);  // species 21 falls back to (15, 21, 11, 4)
    const Bytes bytes = a.build();
    const auto archive = vek_graphics::Archive::parse(bytes).value();
    EXPECT_EQ(vek_saves::compute_moneybox_cls2_mask(archive), 0x42);
    const auto species = vek_saves::compute_creature_alt_species_mask(archive);
    EXPECT_EQ(species[0], 0xFC);
    EXPECT_EQ(species[2], 0x30);
    EXPECT_EQ(species[8], 0x40);
}

} // namespace
