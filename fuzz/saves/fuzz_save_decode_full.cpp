// Runs a save through the full decode, with and without a graphics archive,
// and back. The first byte chooses: bit 0 set, a 16-bit length and an
// archive of that length follow it before the save. The map information is
// the save's own map table, its tiles taken from the save's map data.
//
// Whatever a whole decode reads, the re-encode must write again byte for
// byte, but that a beta save's stream always opens with its marker. A
// partly decoded save has no full document. The full document reads the
// gameplay head from the stored bit stream without its flush byte, while
// the full decode reads it with the flush byte: a save whose head reaches
// into the flush byte has no document (the head's reader runs out), every
// other one that decodes whole has, and a document that is written rebuilds
// the same file, unless it has no tile chains, which the rebuild refuses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "convert/save_detect.h"
#include "graphics/archive.h"
#include "save_map_info.h"
#include "saves/json/save_dump.h"
#include "saves/reencode.h"

namespace {

// The file a save is written back as: its own bytes, a beta save's stream
// opening with the marker.
std::vector<std::uint8_t> written_back(std::span<const std::uint8_t> in, const vek_saves::SaveFile& save) {
    std::vector<std::uint8_t> out(in.begin(), in.end());
    const std::size_t stream_at = out.size() - 1 - save.bitstream.size();
    if (save.header.is_beta() && save.bitstream.size() >= 2) {
        out[stream_at] = 0x7F;
        out[stream_at + 1] = 0x49;
    }
    return out;
}

// The bits of the gameplay head from the stream's first bit, as the
// re-encode writes it (a beta head with the marker that the decode skips).
std::uint64_t head_bits(const vek_saves::SaveFileFull& full) {
    vek_saves::SuppressionEncoder bits;
    full.gameplay.encode(bits, full.save.big_endian, full.header.is_beta());
    return bits.bit_count();
}

bool ran_out_of_input(const vek_saves::json::JsonError& error) {
    return error.message().starts_with("unexpected end of compressed input at output byte ");
}

bool refused_for_no_tile_chains(const vek_saves::json::JsonError& error) {
    return error.message().starts_with("cannot encode `record_stream.tile_chains`: empty");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    if (input.empty()) return 0;
    const bool with_archive = (input[0] & 1) != 0;
    input = input.subspan(1);
    std::optional<vek_graphics::Archive> archive;
    if (with_archive) {
        if (input.size() < 2) return 0;
        const std::size_t length = std::size_t{input[0]} << 8 | input[1];
        if (input.size() - 2 < length) return 0;
        auto parsed = vek_graphics::Archive::parse(input.subspan(2, length));
        input = input.subspan(2 + length);
        if (!parsed) return 0;
        archive = std::move(*parsed);
    }
    auto detected = vek_convert::detect_save(input);
    if (!detected) return 0;
    const vek_saves::SaveFile& save = detected->save;
    const auto info = fuzz_saves::map_info_of(save);
    const vek_graphics::Archive* with = archive ? &*archive : nullptr;
    auto full = save.decode_full(info, with);
    if (!full) return 0;
    if (full->record_stream_state != vek_saves::RecordStreamState::Whole) {
        if (vek_saves::json::SaveDump::full(*full, detected->variant)) __builtin_trap();
        return 0;
    }

    const std::vector<std::uint8_t> expected = written_back(input, save);
    auto again = full->to_bytes_from_fields(info, with);
    if (!again || *again != expected) __builtin_trap();

    const bool head_fits = head_bits(*full) <= 8 * std::uint64_t{save.bitstream.size()};
    auto doc = vek_saves::json::SaveDump::full(*full, detected->variant);
    if (doc.has_value() != head_fits) __builtin_trap();
    if (!doc) {
        if (!ran_out_of_input(doc.error())) __builtin_trap();
        return 0;
    }
    auto text = doc->to_pretty_json();
    if (!text) return 0; // nested deeper than a document holds
    auto read = vek_saves::json::SaveDump::from_json(*text);
    if (!read) __builtin_trap();
    auto rebuilt = read->reconstruct(info, with);
    if (full->record_stream.tile_chains.empty()) {
        if (rebuilt || !refused_for_no_tile_chains(rebuilt.error())) __builtin_trap();
        return 0;
    }
    if (!rebuilt || *rebuilt != expected) __builtin_trap();
    return 0;
}
