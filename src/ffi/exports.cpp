// The 18 exported C functions. Each converter export treats a NULL pointer as
// empty input, runs its one dispatch function inside the failure guard and
// turns the result into a VekBuffer; nothing else happens here.
#include "convert/convert.h"
#include "ffi/guard.h"
#include "support/utf8.h"
#include "vek.h"

using vek_ffi::from_result_block;
using vek_ffi::from_result_bytes;
using vek_ffi::from_result_string;
using vek_ffi::guarded;
using vek_ffi::input;

namespace {

// Returned as a failure record when the JSON input is not valid UTF-8; the dispatch function is
// then never called.
constexpr std::string_view not_utf8_text = "input is not valid UTF-8 JSON";

// The two JSON imports check the encoding before anything is parsed.
template <class Dispatch>
VekBuffer from_json_text(const uint8_t* data, size_t len, Dispatch dispatch) noexcept {
    // The check and the dispatch both run inside the guard, so an exception from either becomes
    // the internal-failure text.
    return guarded([&] {
        auto in = input(data, len);
        if (!vek::utf8::is_valid(in)) return vek_ffi::err(not_utf8_text);
        return from_result_bytes(dispatch(in));
    });
}

} // namespace

extern "C" {

// Exports that produce text go through from_result_string, which copies the string's bytes without
// a terminating NUL.
VEK_API VekBuffer vek_dungeon_to_json(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::dungeon_to_json(input(data, len))); });
}

VEK_API VekBuffer vek_dungeon_from_json(const uint8_t* data, size_t len) {
    return from_json_text(data, len, vek_convert::dungeon_from_json);
}

VEK_API VekBuffer vek_dungeon_skproject_json(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::dungeon_skproject_json(input(data, len))); });
}

VEK_API VekBuffer vek_save_to_json(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::save_to_json(input(data, len))); });
}

VEK_API VekBuffer vek_save_info_json(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::save_info_json(input(data, len))); });
}

VEK_API VekBuffer vek_save_from_json(const uint8_t* data, size_t len) {
    return from_json_text(data, len, vek_convert::save_from_json);
}

VEK_API VekBuffer vek_graphics_header_json(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::graphics_header_json(input(data, len))); });
}

VEK_API VekBuffer vek_graphics_decode_png(const uint8_t* data, size_t len, uint8_t cls1, uint8_t cls2,
                                          uint8_t cls4) {
    return guarded([&] {
        // The three class bytes are passed to the converter unchanged.
        return from_result_bytes(vek_convert::graphics_decode_png(input(data, len), cls1, cls2, cls4));
    });
}

VEK_API VekBuffer vek_music_detect(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::music_detect(input(data, len))); });
}

VEK_API VekBuffer vek_music_hmp_to_smf(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_bytes(vek_convert::music_hmp_to_smf(input(data, len))); });
}

VEK_API VekBuffer vek_music_snd_to_wav(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_bytes(vek_convert::music_snd_to_wav(input(data, len))); });
}

VEK_API VekBuffer vek_music_render_mod_wav(const uint8_t* data, size_t len) {
    // The only export whose result is adopted rather than copied: the rendered block becomes the
    // record's data as it is.
    return guarded([&] { return from_result_block(vek_convert::music_render_mod_wav(input(data, len))); });
}

VEK_API VekBuffer vek_resfork_list_json(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::resfork_list_json(input(data, len))); });
}

VEK_API VekBuffer vek_resfork_extract(const uint8_t* data, size_t len, uint32_t res_type, int16_t res_id) {
    // res_type and res_id are passed to the converter unchanged.
    return guarded(
        [&] { return from_result_bytes(vek_convert::resfork_extract(input(data, len), res_type, res_id)); });
}

VEK_API VekBuffer vek_ftl_info_json(const uint8_t* data, size_t len) {
    return guarded([&] { return from_result_string(vek_convert::ftl_info_json(input(data, len))); });
}

VEK_API VekBuffer vek_ftl_roundtrip_ok(const uint8_t* data, size_t len) {
    return guarded([&] {
        auto verdict = vek_convert::ftl_roundtrip_ok(input(data, len));
        // A failed check becomes a failure record, and a completed one becomes a one-byte success:
        // 1 when the round trip holds, 0 when it does not.
        if (!verdict) return vek_ffi::err(verdict.error().message());
        const uint8_t byte = *verdict ? 1 : 0;
        // ok_bytes copies the byte into a new block, so the record does not point at this local.
        return vek_ffi::ok_bytes(&byte, 1);
    });
}

// Frees both the message and the data of any record built here; the empty marker is left alone
// because its length is zero.
VEK_API void vek_buffer_free(VekBuffer buffer) { vek_ffi::release(buffer); }

VEK_API const char* vek_version(void) {
    // Static storage: the pointer stays valid for the whole run and is not a VekBuffer, so it is
    // never passed to vek_buffer_free.
    static constexpr char version[] = "0.2.1";
    return version;
}

} // extern "C"
