// Feeds the input to one conversion export, chosen by the first byte; the
// next bytes supply the extra arguments of the exports that take them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <span>
#include <sstream>

#include "music/mod_render.h"
#include "vek.h"

namespace {

using Plain = VekBuffer (*)(const uint8_t*, size_t);

constexpr Plain plain_exports[] = {
    vek_dungeon_to_json,  vek_dungeon_from_json, vek_dungeon_skproject_json, vek_save_to_json,
    vek_save_info_json,   vek_save_from_json,    vek_graphics_header_json,   vek_music_detect,
    vek_music_hmp_to_smf, vek_music_snd_to_wav,  vek_music_render_mod_wav,   vek_resfork_list_json,
    vek_ftl_info_json,    vek_ftl_roundtrip_ok,
};
constexpr size_t n_plain = sizeof plain_exports / sizeof plain_exports[0];

// Checks the result record's invariants, then releases it.
void check(VekBuffer b) {
    if (b.error != nullptr) {
        if (b.data != nullptr || b.len != 0) __builtin_trap();
        (void)std::strlen(b.error);
    } else if (b.data == nullptr) {
        __builtin_trap();
    }
    vek_buffer_free(b);
}

// Rendering plays the whole song, and a module of a few hundred bytes can
// describe hours of music: rendering that would take the fuzzer's whole time
// budget. Songs longer than a minute (as the player estimates them) are left
// out; everything the export refuses quickly still goes through.
bool renders_quickly(const uint8_t* data, size_t size) {
    auto module = vek_music::to_protracker_bytes(std::span<const std::uint8_t>(data, size));
    if (!module) return true;
    try {
        std::ostringstream quiet;
        openmpt::module song(module->data(), module->size(), quiet);
        return song.get_duration_seconds() <= 60.0;
    } catch (...) {
        return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0] % (n_plain + 2);
    const uint8_t* rest = data + 1;
    size_t n = size - 1;
    if (choice < n_plain) {
        if (plain_exports[choice] == vek_music_render_mod_wav && !renders_quickly(rest, n)) return 0;
        check(plain_exports[choice](rest, n));
    } else if (choice == n_plain) {
        if (n < 3) return 0;
        check(vek_graphics_decode_png(rest + 3, n - 3, rest[0], rest[1], rest[2]));
    } else {
        if (n < 6) return 0;
        uint32_t type;
        int16_t id;
        std::memcpy(&type, rest, 4);
        std::memcpy(&id, rest + 4, 2);
        check(vek_resfork_extract(rest + 6, n - 6, type, id));
    }
    return 0;
}
