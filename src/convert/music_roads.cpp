/*
 * Music and resource-fork conversions: each export parses or opens its input with one music
 * component and returns a detection tag, a MIDI file, WAV bytes, a JSON listing or one resource's
 * payload. Component errors leave through ConvertError's implicit conversion, and a missing
 * resource becomes the own-text ResourceNotFound.
 */
#include "audio/mod/player.h"
#include "convert/convert.h"
#include "convert/mod_wav.h"
#include "convert/resource_info.h"
#include "music/detect.h"
#include "music/hmp/hmp.h"
#include "music/mac_rsrc.h"
#include "music/snd.h"
#include "support/internal_failure.h"

namespace vek_convert {

namespace {

// Maps each detected format to the tag the export returns; a value outside the four cases is a
// broken invariant, not an input error.
std::string detection_tag(vek_music::Format format) {
    switch (format) {
    case vek_music::Format::Hmp:
        return "hmp";
    case vek_music::Format::Mod:
        return "mod";
    case vek_music::Format::ModP41:
        return "modplayer41a";
    case vek_music::Format::Smf:
        return "smf";
    }
    vek::fail_internal("music_detect: unknown format");
}

} // namespace

Result<std::string> music_detect(Input data) {
    auto format = vek_music::detect(data);
    if (!format) return vek::unexpected(format.error());
    return detection_tag(*format);
}

Result<Bytes> music_hmp_to_smf(Input data) {
    auto song = vek_music::Hmp::parse(data);
    if (!song) return vek::unexpected(song.error());
    auto smf = song->to_smf();
    if (!smf) return vek::unexpected(smf.error());
    return std::move(*smf);
}

Result<Bytes> music_snd_to_wav(Input data) {
    auto snd = vek_music::Snd::parse(data);
    if (!snd) return vek::unexpected(snd.error());
    return snd->to_wav();
}

// Rendered block by block (see mod_wav.cpp); a song longer than a WAV file
// can hold is refused as the renderer's TooLong.
Result<vek::MallocBytes> music_render_mod_wav(Input data) {
    // Passes the renderer's own frame ceiling, where tests pass a smaller one.
    return detail::render_mod_wav(data, mod_audio::max_frames);
}

Result<std::string> resfork_list_json(Input data) {
    auto fork = vek_music::ResourceFork::open(data);
    if (!fork) return vek::unexpected(fork.error());
    return resource_list_json(*fork);
}

// The type arrives as one 32-bit value with the first character in the most
// significant byte.
Result<Bytes> resfork_extract(Input data, std::uint32_t res_type, std::int16_t res_id) {
    auto fork = vek_music::ResourceFork::open(data);
    if (!fork) return vek::unexpected(fork.error());
    // Splits the value into four bytes, most significant first: 0x11223344 gives 0x11, 0x22, 0x33,
    // 0x44.
    const vek_music::TypeCode type = {
        static_cast<std::uint8_t>(res_type >> 24), static_cast<std::uint8_t>(res_type >> 16),
        static_cast<std::uint8_t>(res_type >> 8), static_cast<std::uint8_t>(res_type)};
    const auto* entry = fork->find(type, res_id);
    if (entry == nullptr) return vek::unexpected(ConvertError::resource_not_found());
    // The payload is copied out, so the returned bytes do not depend on the input buffer.
    return Bytes(entry->payload.begin(), entry->payload.end());
}

} // namespace vek_convert
