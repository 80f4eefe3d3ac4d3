/*
 * Checks every music error constructor for its kind, its exact message text and an empty cause,
 * then shows that the record-read and mod_audio errors it wraps stay reachable through their own
 * accessors, and that each format's display name is as expected. Numbers in messages are formatted
 * per field: offsets in lowercase hex without padding, encodings and status bytes with two hex
 * digits, the AppleDouble version with eight, and byte arrays as decimal lists.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/error.h"

namespace {

using vek_music::Error;
using vek_music::Format;

TEST(MusicError, MessagesShowTheirValues) {
    // The last byte is 0xFF, which the message shows as 255 in the decimal list rather than as a
    // character.
    const std::array<std::uint8_t, 8> signature = {'H', 'M', 'I', 'M', 'I', 'D', 'I', 0xFF};
    const std::array<std::uint8_t, 6> version = {'0', '1', '3', '1', '9', '6'};
    struct Case {
        Error error;
        Error::Kind kind;
        std::string message;
    };
    // Wrapped mod_audio errors keep the inner message unchanged, and wrong_format prints the
    // format's display name, so ModP41 gets the longer packed text.
    const std::vector<Case> cases = {
        {Error::too_short(8, 7), Error::Kind::TooShort, "input ended before 8 bytes were available (got 7)"},
        {Error::unknown_format(), Error::Kind::UnknownFormat, "unrecognized music container format"},
        {Error::record_parse(vek_binio::ReadError::eof()), Error::Kind::RecordParse,
         "failed to fill whole buffer"},
        {Error::out_of_range("data_offset", 32, 16), Error::Kind::OutOfRange,
         "offset 0x20 (data_offset) is outside the 16-byte input"},
        {Error::out_of_range("resource_map", 0, 0), Error::Kind::OutOfRange,
         "offset 0x0 (resource_map) is outside the 0-byte input"},
        {Error::snd_format(65535), Error::Kind::SndFormat,
         "unsupported 'snd ' format: 65535 (only format 2 is decoded)"},
        {Error::snd_encoding(0xFE), Error::Kind::SndEncoding,
         "unsupported 'snd ' encoding: 0xfe (only stdSH / 0x00 is decoded)"},
        {Error::snd_encoding(1), Error::Kind::SndEncoding,
         "unsupported 'snd ' encoding: 0x01 (only stdSH / 0x00 is decoded)"},
        {Error::snd_no_command(), Error::Kind::SndNoCommand, "'snd ' resource has no soundCmd or bufferCmd"},
        {Error::apple_double_version(0x00010000), Error::Kind::AppleDoubleVersion,
         "AppleDouble version is 0x00010000, not the expected 0x00020000 (v2)"},
        {Error::apple_double_no_fork(), Error::Kind::AppleDoubleNoFork,
         "AppleDouble wrapper carries no resource fork (no entry id = 2)"},
        {Error::mac_binary_fork_size(4096, 300), Error::Kind::MacBinaryForkSize,
         "MacBinary header matched but its declared 4096-byte resource fork does not fit the 300-byte input"},
        {Error::hmp_signature(signature), Error::Kind::HmpSignature,
         "HMP signature mismatch: expected HMIMIDIP, got [72, 77, 73, 77, 73, 68, 73, 255]"},
        {Error::hmp_version(version), Error::Kind::HmpVersion,
         "HMP version marker is [48, 49, 51, 49, 57, 54], only 013195 is supported"},
        {Error::hmp_status(3, 0x1a, 0xF4), Error::Kind::HmpStatus,
         "HMP track 3 has unknown status byte 0xf4 at offset 0x1a"},
        {Error::hmp_delta(0, 0x10, 4), Error::Kind::HmpDelta,
         "HMP track 0 delta-time at offset 0x10 did not terminate within 4 bytes"},
        {Error::smf_events(255), Error::Kind::SmfEvents, "malformed SMF event stream at offset 0xff"},
        {Error::song_midi_missing(-2, 65535), Error::Kind::SongMidiMissing,
         "SONG -2 references Midi 65535, absent from the resource fork"},
        {Error::inst_missing(42), Error::Kind::InstMissing,
         "program 42 selects INST id 42, absent from the resource fork"},
        {Error::snd_missing(7, 9000), Error::Kind::SndMissing,
         "INST 7 references 'snd ' 9000, absent from the resource fork"},
        {Error::no_song_for_midi(128), Error::Kind::NoSongForMidi, "no 'SONG' record pairs with Midi 128"},
        {Error::smod_filter(5, 0x1F), Error::Kind::SmodFilter,
         "INST 5 requests unimplemented smod filter 0x1f (only filter 0, volume scale, is decoded)"},
        {Error::bank_invalid("bad bank magic"), Error::Kind::BankInvalid, "OPL bank: bad bank magic"},
        {Error::player41_invalid("sample count 32 exceeds the ProTracker limit 31"),
         Error::Kind::Player41Invalid,
         "Player 4.1A structure invalid: sample count 32 exceeds the ProTracker limit 31"},
        {Error::mod_audio(mod_audio::Error::zero_max_loops()), Error::Kind::ModAudio,
         "max_loops = 0 renders endlessly; use LoopRender for streaming"},
        {Error::mod_audio(mod_audio::Error::not_protracker("Unknown data?")), Error::Kind::ModAudio,
         "not a ProTracker module: Unknown data?"},
        {Error::mod_audio(mod_audio::Error::no_audio()), Error::Kind::ModAudio, "module renders no audio"},
        {Error::mod_audio(mod_audio::Error::too_long(1073741814)), Error::Kind::ModAudio,
         "module plays longer than the 1073741814 frames a WAV file can hold"},
        {Error::wrong_format(Format::Hmp), Error::Kind::WrongFormat,
         "unexpected music format for this operation: Hmp"},
        {Error::wrong_format(Format::ModP41), Error::Kind::WrongFormat,
         "unexpected music format for this operation: Mod (packed with The Player 4.1A)"},
        {Error::smf_track_count(65536), Error::Kind::SmfTrackCount,
         "HMP song has 65536 tracks, more than the 65535 a Standard MIDI File can hold"},
    };
    // Even the cases that wrap another error report a null cause(); the wrapped error is reached
    // only through record_error() or mod_audio_error().
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind) << c.message;
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.cause(), nullptr) << c.message;
    }
}

TEST(MusicError, WrappedErrorsStayReachable) {
    // Context added to the read error shows up in the wrapping message on its own line after the
    // base text.
    auto read = vek_binio::ReadError::eof();
    read.add_context("id", "Song");
    const Error parse = Error::record_parse(read);
    ASSERT_NE(parse.record_error(), nullptr);
    EXPECT_EQ(parse.message(), "failed to fill whole buffer\nWhile parsing field 'id' in Song");
    const Error audio = Error::mod_audio(mod_audio::Error::not_protracker("x"));
    ASSERT_NE(audio.mod_audio_error(), nullptr);
    EXPECT_EQ(audio.mod_audio_error()->kind(), mod_audio::Error::Kind::NotProTracker);
    // Errors that wrap nothing answer null from record_error().
    EXPECT_EQ(Error::unknown_format().record_error(), nullptr);
}

TEST(MusicFormat, DisplayTexts) {
    EXPECT_EQ(vek_music::format_name(Format::Hmp), "Hmp");
    EXPECT_EQ(vek_music::format_name(Format::Mod), "Mod");
    EXPECT_EQ(vek_music::format_name(Format::ModP41), "Mod (packed with The Player 4.1A)");
    EXPECT_EQ(vek_music::format_name(Format::Smf), "Smf");
}

} // namespace
