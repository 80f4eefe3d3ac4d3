// Writes seed inputs for fuzz_song_setup: resource forks of songs with their
// MIDI data, instruments and sounds, raw and wrapped, made by the builders.
#include <string>
#include <utility>
#include <vector>

#include "../../json/seed_files.h"
#include "support/mac_music_builder.h"
#include "support/resfork_builder.h"
#include "support/smf_builder.h"
#include "support/snd_builder.h"

namespace mm = vek_fixtures::mac_music;
namespace rf = vek_fixtures::resfork;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The samples follow i * 13 and wrap at 256, so sample 20 is 260 mod 256 = 4.
Bytes sound(std::size_t length, std::uint32_t loop_start, std::uint32_t loop_end) {
    vek_fixtures::snd::Sound s;
    for (std::size_t i = 0; i < length; ++i)
        s.samples.push_back(static_cast<std::uint8_t>(i * 13));
    s.loop_start = loop_start;
    s.loop_end = loop_end;
    return vek_fixtures::snd::build(s);
}

// SONG 128 names Midi 128 through midi_id. Each program gets an INST resource with that id, and a
// "snd " resource numbered 1000 + program that its snd_id points at.
std::vector<rf::Resource> song_resources() {
    mm::SongFields song;
    song.midi_id = 128;
    song.music_voices = 8;
    song.convert_unit_size = 4;
    song.flags = 0x5006;
    song.amp_scale_flags = 0x04;
    std::vector<rf::Resource> out = {
        {"SONG", 128, std::nullopt, mm::song(song)},
        {"Midi", 128, std::nullopt, vek_fixtures::smf::song(2)},
    };
    // The programs differ on purpose: even ones get flags 0x80 and odd ones 0x40, program 2 alone
    // gets other sample flags, and program 3 alone is transposed.
    for (std::uint8_t program : {0, 1, 2, 3, 9}) {
        mm::InstFields inst;
        inst.snd_id = static_cast<std::uint16_t>(1000 + program);
        inst.flags = program % 2 == 0 ? 0x80 : 0x40;
        inst.sample_flags = program == 2 ? 0x1000 : 0x0400;
        inst.smod_param1 = 3;
        inst.smod_param2 = 4;
        inst.transpose = program == 3 ? 72 : 0;
        out.push_back({"INST", program, std::nullopt, mm::inst(inst)});
        // Program 9's sound has loop start and end both 0; every other sound loops from 50 to 300,
        // the end of its 300 samples.
        out.push_back({"snd ", static_cast<std::int16_t>(1000 + program), std::nullopt,
                       sound(300, program == 9 ? 0 : 50, program == 9 ? 0 : 300)});
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // The same fork is written three ways: raw, inside MacBinary, and as AppleDouble entry 2, the
    // resource fork entry.
    const Bytes fork = rf::build_fork(song_resources()).bytes;
    // The bare SONG and INST records are not forks. They seed the round_trip checks that
    // fuzz_song_setup runs on the input as each record.
    mm::SongFields lone;
    lone.midi_id = 5;
    const std::vector<std::pair<std::string, Bytes>> inputs = {
        {"song.rsrc", fork},
        {"song.bin", rf::macbinary(fork)},
        {"song.adf", rf::apple_double({{2, fork}})},
        {"song_record", mm::song(lone)},
        {"inst_record", mm::inst({})},
    };
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& [name, bytes] : inputs)
        seeds.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    return write_seed_files(argc, argv, seeds);
}
