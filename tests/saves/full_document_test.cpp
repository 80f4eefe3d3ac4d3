// The full "vek-save" document: written from a decoded save, read back and
// rebuilt into the save file, with the refusals of both directions.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "convert/save_detect.h"
#include "saves/json/save_dump.h"
#include "stream_support.h"

namespace {

using namespace stream_test;
using nlohmann::ordered_json;
using vek_saves::SaveVariant;
using vek_saves::json::SaveDump;

// Any release other than MacRetail and DosBeta, DosRetail included, maps to the DosRetail variant.
SaveVariant variant_of(fx::Release r) {
    switch (r) {
    case fx::Release::MacRetail:
        return SaveVariant::MacRetail;
    case fx::Release::DosBeta:
        return SaveVariant::DosBetaV09;
    default:
        return SaveVariant::DosRetail;
    }
}

// Everything one decode of a generated sample needs, so each test takes the save, its built file,
// the map information and an archive from a single release and seed.
struct Decoded {
    fx::StreamSave sample;
    Built b;
    Bytes archive_bytes;
    vek_graphics::Archive archive;
    vek_saves::SaveFileFull full;
};

// Builds the sample of the release and seed, an archive from its spec, and decodes in full with
// that archive. It calls value() on the parse and the decode, so the sample must decode for the
// test to go on.
Decoded decoded(fx::Release release, std::uint32_t seed) {
    auto sample = fx::sample_stream_save(release, seed);
    Built b = built(sample.save);
    Bytes archive_bytes = archive_for(sample.spec);
    auto archive = vek_graphics::Archive::parse(archive_bytes).value();
    auto full = b.save.decode_full(b.map_info, &archive).value();
    return {std::move(sample), std::move(b), std::move(archive_bytes), archive, std::move(full)};
}

// Writes the full document of the decode and its pretty JSON text, throwing a runtime_error with
// the message if either step fails, so a refusal stops the test instead of giving a string.
std::string text_of(const vek_saves::SaveFileFull& full, fx::Release release) {
    auto doc = SaveDump::full(full, variant_of(release));
    if (!doc) throw std::runtime_error(doc.error().message());
    auto text = doc->to_pretty_json();
    if (!text) throw std::runtime_error(text.error().message());
    return *text;
}

// Turns both stages into one string for comparison: "json: " plus the message if the text does not
// read, the reconstruct message if it does not rebuild, and "rebuilt" on success.
std::string rebuild_error(const std::string& text, const std::optional<vek_dungeon::DungeonMapInfo>& info,
                          const vek_graphics::Archive* archive) {
    auto doc = SaveDump::from_json(text);
    if (!doc) return "json: " + doc.error().message();
    auto bytes = doc->reconstruct(info, archive);
    return bytes ? std::string("rebuilt") : bytes.error().message();
}

// Every release and seeds 0 to 5: the document is written, read and rebuilt into exactly the built
// file.
TEST(FullDocument, RebuildsTheSaveByteForByte) {
    for (const auto release : releases) {
        for (std::uint32_t seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "release " << static_cast<int>(release) << " seed " << seed);
            // Beta saves' streams open with the marker, which the re-encode writes again.
            const auto d = decoded(release, seed);
            const std::string text = text_of(d.full, release);
            // The written text equals its own two-space re-dump, so the pretty form has the layout
            // ordered_json gives.
            EXPECT_EQ(ordered_json::parse(text).dump(2), text);
            const auto doc = SaveDump::from_json(text).value();
            ASSERT_TRUE(doc.record_stream);
            EXPECT_EQ(*doc.record_stream, d.full.record_stream);
            // The document keeps no copy of the bit stream. The file is rebuilt from the decoded
            // record stream with the map information and the archive.
            EXPECT_FALSE(doc.raw->bitstream);
            auto bytes = doc.reconstruct(d.b.map_info, &d.archive);
            ASSERT_TRUE(bytes) << bytes.error().message();
            EXPECT_EQ(*bytes, d.b.file);
        }
    }
}

TEST(FullDocument, EditsReachTheRebuiltFile) {
    const auto d = decoded(fx::Release::MacRetail, 4);
    ordered_json doc = ordered_json::parse(text_of(d.full, fx::Release::MacRetail));
    // The first door tile's state, and the player's column.
    const auto& chains = d.full.record_stream.tile_chains;
    // Walks the chains to the first whose tile has 4 in its top three bits; tiles are indexed
    // column by column (x * height + y). If no chain qualifies, chains.at throws.
    std::size_t door = 0;
    while (true) {
        const auto& c = chains.at(door);
        const auto& m = d.b.map_info[c.map_index];
        if (m.tiles[std::size_t{c.tile_x} * m.height + c.tile_y] >> 5 == 4) break;
        ++door;
    }
    // Picks a floor state that differs from the present one: 5 becomes 2, any other value becomes
    // 5.
    const std::uint8_t state = d.full.record_stream.tile_chains[door].floor_bits.value() == 5 ? 2 : 5;
    doc["record_stream"]["tile_chains"][door]["floor_bits"] = state;
    // An edit in the gameplay section as well, so both parts of the document are shown to reach
    // the file.
    doc["gameplay"]["savegamebuffer"]["player_x"] = 9;
    const auto edited = SaveDump::from_json(doc.dump(2)).value();
    const Bytes bytes = edited.reconstruct(d.b.map_info, &d.archive).value();
    const auto back = parse(bytes, fx::Release::MacRetail).decode_full(d.b.map_info, &d.archive).value();
    EXPECT_EQ(back.record_stream.tile_chains[door].floor_bits, state);
    EXPECT_EQ(back.gameplay.savegamebuffer.player_x, 9);
    // The rebuilt stream must equal the original with only that one floor state changed.
    auto expected = d.full.record_stream;
    expected.tile_chains[door].floor_bits = state;
    EXPECT_EQ(back.record_stream, expected);
}

TEST(FullDocument, ShowsTheStoredSectionsAndTheStreamFromWhereTheRecordStreamEnds) {
    auto d = decoded(fx::Release::DosRetail, 3);
    // The decode's player_x is changed in memory (31 - x). pad_at then checks that the document
    // shows the value read from the stored sections, not the edited one.
    d.full.gameplay.savegamebuffer.player_x = 31 - d.full.gameplay.savegamebuffer.player_x;
    const auto stored_x = d.b.save.decode_gameplay_sections().value().savegamebuffer.player_x;
    const std::size_t s = d.b.save.bitstream.size();
    // Copies the decode with the given end bit of the record stream, writes its document, and
    // returns the stored stream pad the document shows from that point.
    const auto pad_at = [&](std::uint64_t end_bit) {
        auto full = d.full;
        full.record_stream.phase7_end_bit = end_bit;
        auto doc = SaveDump::full(full, SaveVariant::DosRetail).value();
        EXPECT_EQ(doc.gameplay.savegamebuffer.player_x, stored_x);
        return *doc.raw->bitstream_pad;
    };
    const auto stored = d.b.save.stored_stream();
    const std::uint64_t end = d.full.record_stream.phase7_end_bit;
    // At the real end, the pad is the stored stream from the byte holding the end bit onward. end
    // / 8 rounds down, so an end in mid-byte keeps that byte.
    EXPECT_EQ(pad_at(end), vek_saves::json::enc(std::span(stored).subspan(end / 8)));
    // Bit 8 * s + 3 falls inside the flush byte, which follows the s bytes of the stream, so the
    // pad is that byte alone.
    EXPECT_EQ(pad_at(8 * s + 3), vek_saves::json::enc(Bytes{d.b.save.flush_byte}));
    // Bit 8 * (s + 1) + 8 lies past the stream and its flush byte, so nothing is left for the pad.
    EXPECT_EQ(pad_at(8 * (s + 1) + 8), "");
}

TEST(FullDocument, RefusesWhatItCannotRebuild) {
    const auto d = decoded(fx::Release::DosRetail, 4);
    const ordered_json doc = ordered_json::parse(text_of(d.full, fx::Release::DosRetail));
    // Copies the parsed document, applies one edit and dumps it compactly, so each case differs
    // from the base document by that edit alone.
    const auto with = [&doc](auto edit) {
        ordered_json copy = doc;
        edit(copy);
        return copy.dump();
    };
    const auto& info = d.b.map_info;
    // The unedited document rebuilds, so each case below fails for its own edit.
    EXPECT_EQ(rebuild_error(doc.dump(), info, &d.archive), "rebuilt");
    const struct {
        const char* name;
        std::string text;
        std::optional<vek_dungeon::DungeonMapInfo> info;
        std::string error;
    } cases[] = {
        {"self-contained", with([](ordered_json& j) { j["raw"]["bitstream"] = ""; }), info,
         "wrong SaveDump variant for this operation"},
        {"no record stream", with([](ordered_json& j) { j.erase("record_stream"); }), info,
         "wrong SaveDump variant for this operation"},
        {"no pad", with([](ordered_json& j) { j["raw"].erase("bitstream_pad"); }), info,
         "wrong SaveDump variant for this operation"},
        {"bad pad", with([](ordered_json& j) { j["raw"]["bitstream_pad"] = "A"; }), info,
         "base64 decode: Invalid input length: 1"},
        {"far end", with([](ordered_json& j) { j["record_stream"]["phase7_end_bit"] = 134217736ull; }), info,
         "field `phase7_end_bit`: expected 16777216 bytes, got 16777217"},
        {"nothing stored", with([](ordered_json& j) {
             // An empty pad with the end bit at 7 still needs byte 0, hence "expected 1 bytes".
             j["raw"]["bitstream_pad"] = "";
             j["record_stream"]["phase7_end_bit"] = 7;
         }),
         info, "field `bitstream_pad`: expected 1 bytes, got 0"},
        {"no map information", doc.dump(), std::nullopt,
         "cannot encode `record_stream`: a full document is rebuilt with the dungeon's map information, "
         "which was "
         "not given"},
        {"no tile chains",
         with([](ordered_json& j) { j["record_stream"]["tile_chains"] = ordered_json::array(); }), info,
         "cannot encode `record_stream.tile_chains`: empty, but the record stream is written only with its "
         "tile "
         "chains, and the document holds no other copy of it"},
        {"an inventory short",
         with([](ordered_json& j) { j["record_stream"]["champion_inventory"].erase(0); }), info,
         "field `record_stream.champion_inventory`: 3 entries, but "
         "gameplay.savegamebuffer.heros_in_party_raw & 7 "
         "is 4"},
        {"a champion short", with([](ordered_json& j) {
             // Removing a champion and lowering the count together keeps the champion list
             // consistent, so the four inventories are what the rebuild refuses.
             j["gameplay"]["champions"].erase(0);
             j["gameplay"]["savegamebuffer"]["heros_in_party_raw"] = 3;
         }),
         info,
         "field `record_stream.champion_inventory`: 4 entries, but "
         "gameplay.savegamebuffer.heros_in_party_raw & 7 "
         "is 3"},
        {"a slot short", with([](ordered_json& j) { j["record_stream"]["champion_inventory"][1].erase(0); }),
         info, "cannot encode `champion_inventory[1]`: 29 slots where a champion's inventory is read as 30"},
        {"a count the list does not hold",
         with([](ordered_json& j) { j["gameplay"]["savegamebuffer"]["heros_in_party_raw"] = 3; }), info,
         "field `champions`: 4 entries, but savegamebuffer.heros_in_party_raw & 7 is 3"},
    };
    // Each case runs with the same archive; only its text and map information differ.
    for (const auto& c : cases)
        EXPECT_EQ(rebuild_error(c.text, c.info, &d.archive), c.error) << c.name;
}

TEST(FullDocument, APartlyDecodedStreamHasNoFullDocument) {
    auto d = decoded(fx::Release::DosRetail, 1);
    d.full.record_stream_state = vek_saves::RecordStreamState::Partial;
    // The gap names the failing step and its error, and the refusal's message embeds both.
    d.full.record_stream_gap =
        vek_saves::RecordStreamGap{"cloud postfix", vek_saves::SuppressionError::unexpected_end(1)};
    auto doc = SaveDump::full(d.full, SaveVariant::DosRetail);
    ASSERT_FALSE(doc);
    EXPECT_EQ(
        doc.error().message(),
        "cannot encode `record_stream`: it was only partly decoded (the cloud postfix failed: unexpected end "
        "of compressed input at output byte 1), so it cannot be written back");
}

// A beta save found by fuzzing (behind the fuzz target's one leading byte,
// which says that no archive comes first): 454 bytes whose gameplay head
// takes bits of the flush byte. The full decode reads the head from the bit
// stream with the flush byte and writes it back (its stream gains the beta
// marker it lacks); the document reads the head from the bit stream without
// the flush byte, and runs out.
TEST(FullDocument, ASaveWhoseGameplayHeadReachesIntoTheFlushByteHasNone) {
    // VEK_FUZZ_REGRESSIONS is joined to the literal, giving the path of the stored regression
    // input.
    std::ifstream in(VEK_FUZZ_REGRESSIONS "/fuzz_save_decode_full/flush-byte.bin", std::ios::binary);
    const Bytes input{std::istreambuf_iterator<char>(in), {}};
    // 455 bytes: the fuzz target's one leading byte followed by the 454-byte save.
    ASSERT_EQ(input.size(), 455u);
    const Bytes file(input.begin() + 1, input.end());
    const auto detected = vek_convert::detect_save(file).value();
    const vek_dungeon::DungeonMapInfo no_maps;
    const auto full = detected.save.decode_full(no_maps, nullptr).value();
    ASSERT_EQ(detected.variant, SaveVariant::DosBetaV09);
    EXPECT_EQ(full.record_stream_state, vek_saves::RecordStreamState::Whole);
    Bytes with_marker = file;
    // The bit stream sits just before the flush byte at the end of the file, so it starts at size
    // - 1 - stream size.
    const std::size_t stream_at = file.size() - 1 - detected.save.bitstream.size();
    // The two marker bytes the re-encode writes at the start of a beta stream replace the file's
    // first two stream bytes. The written file must equal this.
    with_marker[stream_at] = 0x7F;
    with_marker[stream_at + 1] = 0x49;
    EXPECT_EQ(full.to_bytes_from_fields(no_maps, nullptr).value(), with_marker);

    // The document reads the head without the flush byte and runs out at output byte 3.
    const auto doc = SaveDump::full(full, SaveVariant::DosBetaV09);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().message(), "unexpected end of compressed input at output byte 3");
}

// The deepest bracket nesting of a JSON text.
std::size_t brackets_of(const std::string& text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    // Tracks the current depth and its maximum, ignoring brackets inside strings.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Where a nested chain stands in a save's record stream: the built stream
// and save are given the chain, and the document names it by `field`.
struct ChainPlace {
    const char* field;
    // Puts the given chain object into the save and its stream spec at the place `field` names.
    std::function<void(fx::StreamSave&, const fx::CodedObject&)> put;
    // The most levels whose document a reader holds: each level opens two
    // brackets (the record's object and its arrays) below those of the place.
    std::size_t deepest;
};

TEST(FullDocument, ChainsDeeperThanAReaderFollowsAreNotWritten) {
    // The deepest levels differ by place (60, 61, 62) because each place sits under a different
    // number of brackets of its own. All three reach the same total of 126.
    const ChainPlace places[] = {
        {"record_stream.tile_chains[0].appended_records",
         [](fx::StreamSave& s, const fx::CodedObject& o) {
             fx::StreamTile tile;
             tile.appended.push_back(o);
             s.spec.tiles.push_back(tile);
         },
         60},
        {"record_stream.champion_inventory[0][0]",
         [](fx::StreamSave& s, const fx::CodedObject& o) {
             s.save.champions.emplace_back();
             s.save.sync_counts();
             s.spec.inventory.emplace_back(30);
             s.spec.inventory[0][0] = o;
         },
         61},
        {"record_stream.cursor_item", [](fx::StreamSave& s, const fx::CodedObject& o) { s.spec.cursor = o; },
         62},
        {"record_stream.timer_actuator_links[0].chain",
         [](fx::StreamSave& s, const fx::CodedObject& o) {
             s.save.timers.push_back({});
             s.save.timers.back().ttype = 60;
             s.save.sync_counts();
             s.spec.links.push_back(o);
         },
         60},
    };
    for (const auto release : releases) {
        for (const auto& place : places) {
            SCOPED_TRACE(testing::Message() << "release " << static_cast<int>(release) << " " << place.field);
            // Builds a one-map save with a chain of `levels` nested chests at the place, writes
            // its record stream, and decodes without an archive. The decode must come out Whole.
            const auto nested = [&](std::size_t levels) {
                fx::StreamSave s{fx::SaveBuilder::for_release(release), {}, {}};
                s.save.dungeon.add(fx::make_map(1, 1));
                place.put(s, fx::nested_chests(levels, release));
                fx::write_record_stream(s.save, s.spec);
                Built b = built(s.save);
                auto full = b.save.decode_full(b.map_info, nullptr).value();
                EXPECT_EQ(full.record_stream_state, vek_saves::RecordStreamState::Whole);
                return std::pair{std::move(b), std::move(full)};
            };
            // Every place's deepest document opens 126 brackets at once.
            const auto [held, full_held] = nested(place.deepest);
            const std::string text = text_of(full_held, release);
            // At the deepest level held, the text opens 126 brackets at once and still rebuilds to
            // the built file.
            EXPECT_EQ(brackets_of(text), 126u);
            EXPECT_EQ(SaveDump::from_json(text).value().reconstruct(held.map_info, nullptr).value(),
                      held.file);

            // One level deeper would need 128 brackets. Building the document succeeds, but
            // writing its JSON is refused with the place's field and depth.
            const auto [deeper, full_deeper] = nested(place.deepest + 1);
            const auto doc = SaveDump::full(full_deeper, variant_of(release)).value();
            auto refused = doc.to_pretty_json();
            ASSERT_FALSE(refused);
            EXPECT_EQ(
                refused.error().message(),
                fmt::format("field `{}`: a chain nested {} levels deep needs 128 brackets open at once, "
                            "more than the 127 a document may hold",
                            place.field, place.deepest + 1));
            // The bit stream itself holds it.
            EXPECT_EQ(full_deeper.to_bytes_from_fields(deeper.map_info, nullptr).value(), deeper.file);
        }
    }
}

} // namespace
