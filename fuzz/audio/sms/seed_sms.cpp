// Writes seed inputs for fuzz_sms, made by the MIDI file builder.
#include <string>
#include <utility>
#include <vector>

#include "../../json/seed_files.h"
#include "support/smf_builder.h"

namespace fx = vek_fixtures::smf;

int main(int argc, char** argv) {
    // Each seed pairs a file name with the bytes of a MIDI file made by the builder.
    std::vector<std::pair<std::string, fx::Bytes>> songs;
    songs.emplace_back("song.mid", fx::song(4));
    songs.emplace_back("header.mid", fx::header(96));
    // The raw bytes are delta times, each followed by two data bytes and no status byte. In a
    // standard MIDI file such events reuse the last status, here the note-on before them, as the
    // file name says.
    songs.emplace_back("running_status.mid", fx::file(96, {fx::Track()
                                                               .tempo(0, 400000)
                                                               .note_on(0, 0, 60, 100)
                                                               .raw({0x10, 64, 90, 0x20, 60, 0})
                                                               .control(0, 0, 7, 50)
                                                               .sysex(5, {0x7E, 0xF7})
                                                               .program(3, 1, 4)
                                                               .note_on(0, 1, 70, 1)
                                                               .event(40, {0xE1, 0, 64})
                                                               .end(10)}));
    // Both tracks play notes on channel 9, the second after a program change on channel 2. The
    // first argument is 1 rather than the 96 used above.
    songs.emplace_back("drums.mid",
                       fx::file(1, {fx::Track().note_on(0, 9, 36, 127).note_on(2, 9, 38, 127).end(1),
                                    fx::Track().program(0, 2, 9).note_on(1, 2, 40, 64).end(0)}));
    // The bytes are copied into strings because write_seed_files takes name and string pairs.
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& [name, bytes] : songs)
        seeds.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    // Whatever write_seed_files returns becomes the exit status.
    return write_seed_files(argc, argv, seeds);
}
