// Runs a save through the full decode, with and without a graphics archive,
// and back. The first byte chooses: bit 0 set, a 16-bit length and an
// archive of that length follow it before the save. The map information is
// the save's own map table, its tiles taken from the save's map data.
//
// Whatever a whole decode reads, the re-encode must write again byte for
// byte, and a full document that is written must rebuild the same file
// (unless it has no tile chains, which the rebuild refuses); only a beta save
// whose stream does not open with its marker comes back with the marker.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "convert/save_detect.h"
#include "graphics/archive.h"
#include "save_map_info.h"
#include "saves/json/save_dump.h"
#include "saves/reencode.h"

namespace {

bool same_file(const std::vector<std::uint8_t>& out, std::span<const std::uint8_t> in,
               bool beta_marker_lost) {
    return beta_marker_lost || (out.size() == in.size() && std::equal(out.begin(), out.end(), in.begin()));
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
    if (!full || full->record_stream_state != vek_saves::RecordStreamState::Whole) return 0;

    const auto& stream = save.bitstream;
    const bool marker_lost =
        save.header.is_beta() && (stream.size() < 2 || stream[0] != 0x7F || stream[1] != 0x49);
    auto again = full->to_bytes_from_fields(info, with);
    if (!again || !same_file(*again, input, marker_lost)) __builtin_trap();

    auto doc = vek_saves::json::SaveDump::full(*full, detected->variant);
    if (!doc) __builtin_trap();
    auto text = doc->to_pretty_json();
    if (!text) return 0; // nested deeper than a document holds
    auto read = vek_saves::json::SaveDump::from_json(*text);
    if (!read) __builtin_trap();
    auto rebuilt = read->reconstruct(info, with);
    if (!rebuilt && !full->record_stream.tile_chains.empty()) __builtin_trap();
    if (rebuilt && !same_file(*rebuilt, input, marker_lost)) __builtin_trap();
    return 0;
}
