#include "convert/convert.h"
#include "convert/not_yet_available.h"
#include "music/detect.h"
#include "support/internal_failure.h"

namespace vek_convert {

using Kind = ConvertError::Kind;

namespace {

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

Result<Bytes> music_hmp_to_smf(Input) {
    return vek::unexpected(not_yet_available(Kind::MusicFormat, "vek_music_hmp_to_smf"));
}

Result<Bytes> music_snd_to_wav(Input) {
    return vek::unexpected(not_yet_available(Kind::MusicFormat, "vek_music_snd_to_wav"));
}

Result<Bytes> music_render_mod_wav(Input) {
    return vek::unexpected(not_yet_available(Kind::MusicFormat, "vek_music_render_mod_wav"));
}

Result<std::string> resfork_list_json(Input) {
    return vek::unexpected(not_yet_available(Kind::MusicFormat, "vek_resfork_list_json"));
}

Result<Bytes> resfork_extract(Input, std::uint32_t, std::int16_t) {
    return vek::unexpected(not_yet_available(Kind::MusicFormat, "vek_resfork_extract"));
}

} // namespace vek_convert
