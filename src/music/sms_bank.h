// The synthesizer's setup for one song of a Macintosh resource fork: an
// instrument per program its MIDI data uses, made from the INST records and
// their 'snd ' sounds, and the settings of its SONG record.
#pragma once

#include <cstdint>
#include <utility>

#include "audio/sms/instrument_bank.h"
#include "audio/sms/synth.h"
#include "music/error.h"
#include "music/mac_rsrc.h"

namespace vek_music {

// The output rate of the Macintosh songs.
inline constexpr std::uint32_t sms_sample_rate = 22254;

// The bank and the settings for the song that plays the 'Midi' resource
// `midi_id`. Every instrument owns a copy of its samples.
Result<std::pair<sms_audio::InstrumentBank, sms_audio::SynthConfig>> song_setup(const ResourceFork& fork,
                                                                                std::uint16_t midi_id);
// The bank of song_setup alone.
Result<sms_audio::InstrumentBank> build_bank(const ResourceFork& fork, std::uint16_t midi_id);

} // namespace vek_music
