// Opens the input as a Macintosh resource fork and sets up its songs for the
// synthesizer: the song list, the percussion, the bank and settings of the
// first song, and a short render of that song. Also reads the input as each
// music record and checks that writing gives its bytes back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/sms/synth.h"
#include "music/format1_routing.h"
#include "music/format2_routing.h"
#include "music/inst.h"
#include "music/sms.h"
#include "music/sms_bank.h"
#include "music/song.h"
#include "music/songlist.h"

namespace {

// Longer songs would only measure the length of the song.
constexpr std::uint64_t max_rendered = std::uint64_t{1} << 16;

template <class Record> void round_trip(std::span<const std::uint8_t> input, std::size_t size) {
    auto record = Record::parse(input);
    if (!record) {
        (void)record.error().message();
        if (input.size() >= size) __builtin_trap();
        return;
    }
    const auto bytes = record->to_bytes();
    if (bytes.size() != size || !std::equal(bytes.begin(), bytes.end(), input.begin())) __builtin_trap();
}

void set_up_first_song(const vek_music::ResourceFork& fork, const std::vector<vek_music::SongMap>& songs) {
    if (songs.empty()) return;
    const std::uint16_t midi_id = songs.front().midi_id;
    auto setup = vek_music::song_setup(fork, midi_id);
    if (!setup) {
        (void)setup.error().message();
        return;
    }
    const auto* midi = fork.find(vek_music::midi_type, static_cast<std::int16_t>(midi_id));
    if (midi == nullptr) __builtin_trap();
    auto sequencer = sms_audio::Sequencer::create(midi->payload, setup->first, setup->second);
    if (!sequencer || sequencer->song_length() > max_rendered) return;
    auto out = sms_audio::render(midi->payload, setup->first, setup->second);
    if (!out) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    round_trip<vek_music::Song>(input, 20);
    round_trip<vek_music::Inst>(input, 23);
    round_trip<vek_music::Songlist>(input, 63);
    round_trip<vek_music::Format1Routing>(input, 40);
    {
        auto table = vek_music::Format2Routing::parse(input);
        if (table) {
            const auto bytes = table->to_bytes();
            if (bytes.size() != 176 || !std::equal(bytes.begin(), bytes.end(), input.begin()))
                __builtin_trap();
        }
    }

    auto fork = vek_music::ResourceFork::open(input);
    if (!fork) return 0;
    (void)vek_music::drum_pool(*fork);
    auto songs = vek_music::resolve_songs(*fork);
    if (!songs) {
        (void)songs.error().message();
        return 0;
    }
    set_up_first_song(*fork, *songs);
    return 0;
}
