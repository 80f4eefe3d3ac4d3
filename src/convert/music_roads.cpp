#include "convert/convert.h"
#include "convert/not_yet_available.h"

namespace vek_convert {

using Kind = ConvertError::Kind;

Result<std::string> music_detect(Input) {
    return vek::unexpected(not_yet_available(Kind::MusicFormat, "vek_music_detect"));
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
