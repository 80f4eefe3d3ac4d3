// Converts a save to the DOS or the Macintosh release, for a target dungeon
// made from the save's own map table. Two bytes lead the save: the first
// chooses the target (bit 0: Macintosh), force (bit 1) and a map (bits 2-7)
// whose height the target changes to the second byte's height (1 to 32; 0
// keeps every height).
//
// No input may crash the conversion, and a converted save must read back as
// a save of the target's byte order whose record stream decodes whole when
// the source's did.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/save_detect.h"
#include "save_map_info.h"
#include "saves/convert/convert_save.h"

namespace {

using namespace vek_saves;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The target's map information: the source's, one map given another height.
vek_dungeon::DungeonMapInfo target_info(vek_dungeon::DungeonMapInfo info, std::vector<vek_dungeon::Map>& maps,
                                        std::size_t map, std::uint8_t height) {
    if (height == 0 || map >= maps.size() || map >= info.size()) return info;
    const auto h = static_cast<std::uint16_t>((height - 1) % 32);
    maps[map].map_size_word = static_cast<std::uint16_t>((maps[map].map_size_word & 0x07FF) | h << 11);
    info[map].height = static_cast<std::uint16_t>(h + 1);
    info[map].tiles.assign(std::size_t{info[map].width} * info[map].height, 0);
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    if (input.size() < 2) return 0;
    const std::uint8_t flags = input[0];
    const std::uint8_t height = input[1];
    input = input.subspan(2);

    auto detected = vek_convert::detect_save(input);
    if (!detected) return 0;
    const auto info = fuzz_saves::map_info_of(detected->save);
    auto full = detected->save.decode_full(info, nullptr);
    if (!full) return 0;

    const SaveVariant to = (flags & 1) != 0 ? SaveVariant::MacRetail : SaveVariant::DosRetail;
    const bool force = (flags & 2) != 0;
    auto maps = fuzz_saves::maps_of(full->save);
    const auto target = target_info(info, maps, flags >> 2, height);
    auto converted = convert::convert_save(*full, to, target, maps, {}, nullptr, force);
    if (!converted) {
        (void)converted.error().message();
        return 0;
    }
    auto back = SaveFile::parse(*converted, is_big_endian(to));
    check(back.has_value());
    auto again = back->decode_full(back->save_map_info(target), nullptr);
    check(again.has_value());
    if (full->record_stream_state == RecordStreamState::Whole)
        check(again->record_stream_state == RecordStreamState::Whole);
    return 0;
}
