// Seed inputs for the music fuzz targets and for fuzz_exports, made by the
// music fixture builders.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/hmp_builder.h"
#include "support/mod_builder.h"
#include "support/resfork_builder.h"
#include "support/snd_builder.h"

namespace music_seeds {

using Bytes = std::vector<std::uint8_t>;
using Seed = std::pair<std::string, Bytes>;

// Two tracks with every kind of event, running status among them.
inline Bytes hmp_song() {
    namespace fx = vek_fixtures::hmp;
    fx::Song song;
    song.bpm = 100;
    // Raw bytes go out as given: {62, 90} after the note on carries no status byte, relying on
    // running status, and wait(20000) needs a multi-byte delta.
    song.tracks = {
        fx::Stream()
            .wait(0)
            .meta(0x03, {'P', 'i', 'a', 'n', 'o'})
            .wait(0)
            .program(0, 5)
            .wait(10)
            .note_on(0, 60, 100)
            .wait(130)
            .raw({62, 90})
            .wait(200)
            .note_off(0, 60, 0)
            .wait(1)
            .pitch_bend(0, 0, 0x40)
            .wait(0)
            .end_of_track()
            .bytes(),
        fx::Stream()
            .wait(5)
            .sysex({0x41, 0x10, 0x42, 0xF7})
            .wait(0)
            .control(9, 7, 127)
            .wait(20000)
            .raw({0xA9, 36, 10, 0x80, 0xD9, 3})
            .wait(0)
            .end_of_track()
            .bytes(),
    };
    // The builder turns the song into the file bytes that fuzz_hmp parses.
    return fx::build(song);
}

// Forty samples cycling 128, 138, ..., 198 every eight; the loop 8 to 32 keeps loop_start <=
// loop_end <= sample count, which fuzz_snd checks.
inline vek_fixtures::snd::Sound sound() {
    vek_fixtures::snd::Sound s;
    for (int i = 0; i < 40; ++i)
        s.samples.push_back(static_cast<std::uint8_t>(128 + (i % 8) * 10));
    s.loop_start = 8;
    s.loop_end = 32;
    return s;
}

inline Bytes snd_resource() { return vek_fixtures::snd::build(sound()); }

// Four resources: two of type 'snd ', one named Bell, one with id -1 and no payload; SONG unnamed;
// INST named by the single byte 0xA9.
inline Bytes resource_fork() {
    namespace fx = vek_fixtures::resfork;
    return fx::build_fork({
                              {"snd ", 128, Bytes{'B', 'e', 'l', 'l'}, snd_resource()},
                              {"SONG", 1, std::nullopt, Bytes(20, 1)},
                              {"INST", 200, Bytes{0xA9}, Bytes(23, 2)},
                              {"snd ", -1, std::nullopt, {}},
                          })
        .bytes;
}

// A short song of two positions on all four channels.
inline vek_fixtures::mod::Song song() {
    namespace fx = vek_fixtures::mod;
    fx::Song s;
    fx::Sample wave;
    // Sixteen bytes of 60 then sixteen of -60, which the cast stores as 196; repeat_length 16
    // covers half.
    for (int i = 0; i < 32; ++i)
        wave.data.push_back(static_cast<std::uint8_t>(i < 16 ? 60 : -60));
    wave.repeat_length = 16;
    fx::Sample hit;
    hit.data.assign(40, 0x30);
    hit.finetune = -3;
    s.samples = {wave, hit};
    // Pattern a fills all four channels of row 0 plus channel 1 of row 32; pattern b sets only
    // channel 3 of row 0; other cells stay value-initialized.
    fx::Pattern a{};
    a[0] = {{{13, 1, 0xF, 2}, {20, 2, 0, 0x37}, {25, 1, 0xA, 0x80}, {8, 2, 0xC, 0x20}}};
    a[32][1] = {15, 1, 3, 0x10};
    fx::Pattern b{};
    b[0][3] = {1, 2, 0xE, 0xC3};
    s.positions = {a, b};
    return s;
}

inline Bytes protracker_module() { return vek_fixtures::mod::protracker(song()); }
inline Bytes p41a_module() { return vek_fixtures::mod::p41a(song()); }

// A packed module with a back-reference and repeating run bytes.
inline Bytes p41a_with_back_reference() {
    namespace fx = vek_fixtures::mod;
    fx::P41A m;
    // Appends one 4-byte cell, so the five puts below give 20 bytes of track data.
    const auto put = [&m](const std::array<std::uint8_t, 4>& c) {
        m.track_data.insert(m.track_data.end(), c.begin(), c.end());
    };
    put(fx::packed_cell(0, 0, 0, 0, 63));
    put(fx::packed_cell(13, 1, 0, 0, 3));
    put(fx::packed_cell(25, 1, 8, 0x47, 0xF0));
    put(fx::back_reference(2, 4));
    put(fx::packed_cell(1, 1, 0, 0, 0x80));
    m.track_table = {{12, 0, 4, 0}, {0, 12, 0, 4}};
    m.samples = {{0, 8, 0, 8, 64, -148}};
    m.sample_data.assign(16, 0x40);
    return fx::build(m).bytes;
}

} // namespace music_seeds
