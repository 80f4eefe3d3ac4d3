/*
 * Builds the synthesizer setup for one song of a resource fork. song_setup resolves every song
 * through resolve_songs, takes the first whose midi_id matches and parses that SONG record. It
 * then turns each InstUse of the song, programs first and drum programs after, into an instrument
 * with make_instrument. make_instrument looks up and parses the INST's 'snd ' sound, decides
 * whether its loop is kept, may rescale its samples, and combines SONG and INST flags. config_of
 * maps SONG fields onto the synthesizer settings, and build_bank is song_setup with the settings
 * dropped.
 */
#include "music/sms_bank.h"

#include <algorithm>

#include "music/sms.h"
#include "music/snd.h"
#include "music/song.h"

namespace vek_music {

namespace {

// SONG flags.
constexpr std::uint16_t song_release_mask = 0x003F;
constexpr std::uint16_t song_interpolation = 0x1000;
constexpr std::uint16_t song_steal_releasing = 0x4000;
// Tested against the SONG's amp_scale_flags byte, not its flags word.
constexpr std::uint8_t song_velocity_amp = 0x04;
// INST flags and sample flags.
constexpr std::uint8_t inst_loop_off = 0x20;
constexpr std::uint8_t inst_velocity_amp = 0x40;
constexpr std::uint8_t inst_interpolation = 0x80;
constexpr std::uint16_t sample_smod_filter = 0x000F;
constexpr std::uint16_t sample_retrigger_replaces = 0x0400;
constexpr std::uint16_t sample_smod_on = 0x1000;
constexpr std::uint16_t sample_interpolation_off = 0x8000;
// A loop shorter than this many samples is not kept.
constexpr std::uint32_t min_loop_length = 100;

// The root key: the sound's base note, or, with a transpose, the transpose
// added to it, clamped to 60 ... 187 and taken down by 60 (so that a
// transpose of 60 keeps the base note).
std::uint8_t root_key(std::uint8_t base_note, std::int16_t transpose) {
    // A transpose of 0 means none and returns the base note unchanged. Otherwise the result always
    // lies in 0 to 127. Base 60 with transpose 72 gives 132 - 60 = 72. Base 60 with transpose -10
    // gives 50, which clamps to 60 and yields 0.
    if (transpose == 0) return base_note;
    return static_cast<std::uint8_t>(std::clamp(int{transpose} + base_note, 60, 187) - 60);
}

// The volume-scale smod: the sample about its centre times a / b, rounded
// half away from zero and clamped to the 8-bit range.
std::uint8_t volume_scale(std::uint8_t sample, std::uint16_t a, std::uint16_t b) {
    // The product fits easily in 32 bits, since at most 128 * 65535. b is never 0 here because
    // make_instrument checks smod_param2 first.
    const std::int32_t v = (std::int32_t{sample} - 128) * std::int32_t{a};
    const std::int32_t half = b / 2;
    // Division truncates toward zero, so adding or subtracting half rounds halves away from zero.
    // Sample 200 with a = 1 and b = 2 gives v = 72 and q = 73 / 2 = 36, so 164. Sample 127 gives v
    // = -1 and q = -2 / 2 = -1, so 127.
    const std::int32_t q = v >= 0 ? (v + half) / b : (v - half) / b;
    return static_cast<std::uint8_t>(std::clamp(q, -128, 127) + 128);
}

Result<sms_audio::Instrument> make_instrument(const ResourceFork& fork, const Song& song,
                                              const InstUse& use) {
    // The 16-bit snd_id is reinterpreted as a signed resource id. For example, 0x8000 looks up id
    // -32768.
    const ResourceEntry* entry = fork.find(snd_type, static_cast<std::int16_t>(use.snd_id));
    if (entry == nullptr) return vek::unexpected(Error::snd_missing(use.program, use.snd_id));
    auto snd = Snd::parse(entry->payload);
    if (!snd) return vek::unexpected(std::move(snd).error());

    sms_audio::Instrument inst;
    inst.sample_rate = snd->sample_rate;
    inst.root_key = root_key(snd->base_note, use.transpose);
    // Snd::parse leaves both ends 0 when there is no loop, so a loop that starts at sample 0 is
    // also dropped. The 64-bit sum cannot wrap. A loop from 10 to 109 is one sample short of 10 +
    // 100 and is not kept.
    const bool keep_loop = snd->loop_start != 0 && snd->loop_end != 0 &&
                           snd->loop_end >= snd->loop_start + std::uint64_t{min_loop_length} &&
                           !(use.flags & inst_loop_off);
    if (keep_loop) {
        inst.loop_start = snd->loop_start;
        inst.loop_end = snd->loop_end;
    }
    // The instrument gets its own copy, because the Snd samples only view the fork's payload.
    inst.samples.assign(snd->samples.begin(), snd->samples.end());
    // The volume scale applies only when smod is on and both parameters are non-zero. In that case
    // a non-zero filter field fails the whole setup instead of being ignored.
    if ((use.sample_flags & sample_smod_on) && use.smod_param1 != 0 && use.smod_param2 != 0) {
        const std::uint16_t filter = use.sample_flags & sample_smod_filter;
        if (filter != 0) return vek::unexpected(Error::smod_filter(use.program, filter));
        for (auto& s : inst.samples)
            s = volume_scale(s, use.smod_param1, use.smod_param2);
    }
    // Velocity amplitude needs either the SONG or the INST to ask for it. Interpolation needs the
    // SONG and the INST to allow it and the sample flags not to turn it off.
    inst.velocity_amp = (song.amp_scale_flags & song_velocity_amp) || (use.flags & inst_velocity_amp);
    inst.interpolate = (song.flags & song_interpolation) && (use.flags & inst_interpolation) &&
                       !(use.sample_flags & sample_interpolation_off);
    inst.retrigger_replaces = (use.sample_flags & sample_retrigger_replaces) != 0;
    return inst;
}

// Only SONG fields feed the settings; the instruments play no part.
sms_audio::SynthConfig config_of(const Song& song) {
    sms_audio::SynthConfig config;
    config.sample_rate = sms_sample_rate;
    config.gain = 1.0f;
    // The low six flag bits give 0 to 63 release units.
    config.release_units = static_cast<std::uint8_t>(song.flags & song_release_mask);
    // A convert_unit_size of 0 becomes 1 and 300 becomes 255, so the threshold always fits a byte
    // and is never 0.
    config.voice_threshold =
        static_cast<std::uint8_t>(std::clamp<std::uint16_t>(song.convert_unit_size, 1, 255));
    config.max_voices = song.music_voices;
    config.steal_releasing = (song.flags & song_steal_releasing) != 0;
    return config;
}

} // namespace

Result<std::pair<sms_audio::InstrumentBank, sms_audio::SynthConfig>> song_setup(const ResourceFork& fork,
                                                                                std::uint16_t midi_id) {
    // All songs of the fork are resolved, so a failure in any other song also fails this call.
    auto songs = resolve_songs(fork);
    if (!songs) return vek::unexpected(std::move(songs).error());
    const auto map =
        std::find_if(songs->begin(), songs->end(), [&](const SongMap& m) { return m.midi_id == midi_id; });
    if (map == songs->end()) return vek::unexpected(Error::no_song_for_midi(midi_id));
    // A SONG that cannot be found again by its id is reported the same way as a song that does not
    // exist.
    const ResourceEntry* entry = fork.find(song_type, map->song_id);
    if (entry == nullptr) return vek::unexpected(Error::no_song_for_midi(midi_id));
    auto song = Song::parse(entry->payload);
    if (!song) return vek::unexpected(std::move(song).error());

    sms_audio::InstrumentBank bank;
    // Any instrument that fails aborts the setup, and no partial bank is returned.
    for (const auto* list : {&map->instruments, &map->drum_instruments}) {
        for (const InstUse& use : *list) {
            auto inst = make_instrument(fork, *song, use);
            if (!inst) return vek::unexpected(std::move(inst).error());
            // A program listed twice is inserted twice; the later one stays.
            bank.insert(use.program, std::move(*inst));
        }
    }
    return std::pair{std::move(bank), config_of(*song)};
}

Result<sms_audio::InstrumentBank> build_bank(const ResourceFork& fork, std::uint16_t midi_id) {
    // The settings are computed and then discarded.
    auto setup = song_setup(fork, midi_id);
    if (!setup) return vek::unexpected(std::move(setup).error());
    return std::move(setup->first);
}

} // namespace vek_music
