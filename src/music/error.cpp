/*
 * Builds vek_music::Error values and turns them into messages. Each factory stores its numbers in
 * values_ in a fixed order, and its bytes, label, text, format or inner error in the matching
 * member. message() switches on the kind and reads those same slots back. Because of this, a
 * factory and its message case must agree on which index holds which field.
 */
#include "music/error.h"

#include <fmt/format.h>

#include <algorithm>

#include "support/internal_failure.h"

namespace vek_music {

namespace {

// A byte list as "[72, 77, ...]": each byte in decimal.
std::string byte_list(std::span<const std::uint8_t> bytes) {
    // For example, the bytes 72 and 77 give "[72, 77]", and no bytes give "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ", ";
        out += std::to_string(bytes[i]);
    }
    out += ']';
    return out;
}

} // namespace

Error Error::with_found(Kind kind, std::span<const std::uint8_t> found) {
    Error e(kind);
    // found_ has room for eight bytes. The two callers pass eight bytes (signature) and six bytes
    // (version).
    vek::ensure(found.size() <= e.found_.size(), "vek_music::Error: too many found bytes");
    std::copy(found.begin(), found.end(), e.found_.begin());
    // found() shows only the copied bytes. For a six-byte version, the last two slots of found_
    // stay zero and are hidden.
    e.found_len_ = found.size();
    return e;
}

// needed goes in v[0] and got in v[1], matching the order in which the TooShort message prints
// them.
Error Error::too_short(std::size_t needed, std::size_t got) { return Error(Kind::TooShort, {needed, got}); }
Error Error::unknown_format() { return Error(Kind::UnknownFormat); }
Error Error::record_parse(vek_binio::ReadError inner) {
    Error e(Kind::RecordParse);
    e.record_error_.emplace(std::move(inner));
    return e;
}
Error Error::out_of_range(const char* label, std::size_t offset, std::size_t len) {
    Error e(Kind::OutOfRange, {offset, len});
    // Only the pointer is kept, not the characters, which is why the label has to outlive the
    // error.
    e.label_ = label;
    return e;
}
Error Error::snd_format(std::uint16_t format) { return Error(Kind::SndFormat, {format}); }
Error Error::snd_encoding(std::uint8_t encode) { return Error(Kind::SndEncoding, {encode}); }
Error Error::snd_no_command() { return Error(Kind::SndNoCommand); }
Error Error::apple_double_version(std::uint32_t version) {
    return Error(Kind::AppleDoubleVersion, {version});
}
Error Error::apple_double_no_fork() { return Error(Kind::AppleDoubleNoFork); }
Error Error::mac_binary_fork_size(std::size_t declared, std::size_t len) {
    return Error(Kind::MacBinaryForkSize, {declared, len});
}
Error Error::hmp_signature(std::span<const std::uint8_t, 8> found) {
    return with_found(Kind::HmpSignature, found);
}
Error Error::hmp_version(std::span<const std::uint8_t, 6> found) {
    return with_found(Kind::HmpVersion, found);
}
Error Error::hmp_status(std::size_t track, std::size_t offset, std::uint8_t status) {
    // The order is track, offset, status. The message prints v[2] (status) before v[1] (offset).
    return Error(Kind::HmpStatus, {track, offset, status});
}
Error Error::hmp_delta(std::size_t track, std::size_t offset, std::size_t limit) {
    return Error(Kind::HmpDelta, {track, offset, limit});
}
Error Error::smf_events(std::size_t offset) { return Error(Kind::SmfEvents, {offset}); }
Error Error::song_midi_missing(std::int16_t song_id, std::uint16_t midi_id) {
    // The id is widened to signed 64 bits before the unsigned conversion, so -1 is stored as
    // 0xFFFFFFFFFFFFFFFF. The message casts it back so that it prints -1.
    return Error(Kind::SongMidiMissing, {static_cast<std::uint64_t>(std::int64_t{song_id}), midi_id});
}
Error Error::inst_missing(std::uint8_t program) { return Error(Kind::InstMissing, {program}); }
Error Error::snd_missing(std::uint8_t inst, std::uint16_t snd_id) {
    return Error(Kind::SndMissing, {inst, snd_id});
}
Error Error::no_song_for_midi(std::uint16_t midi_id) { return Error(Kind::NoSongForMidi, {midi_id}); }
Error Error::smod_filter(std::uint8_t inst, std::uint16_t filter) {
    return Error(Kind::SmodFilter, {inst, filter});
}
Error Error::bank_invalid(std::string text) {
    Error e(Kind::BankInvalid);
    e.text_ = std::move(text);
    return e;
}
Error Error::player41_invalid(std::string text) {
    Error e(Kind::Player41Invalid);
    e.text_ = std::move(text);
    return e;
}
Error Error::mod_audio(::mod_audio::Error inner) {
    Error e(Kind::ModAudio);
    e.mod_audio_error_.emplace(std::move(inner));
    return e;
}
Error Error::wrong_format(Format format) {
    Error e(Kind::WrongFormat);
    e.format_ = format;
    return e;
}
Error Error::smf_track_count(std::size_t tracks) { return Error(Kind::SmfTrackCount, {tracks}); }

std::string Error::message() const {
    const auto& v = values_;
    switch (kind_) {
    case Kind::TooShort:
        return fmt::format("input ended before {} bytes were available (got {})", v[0], v[1]);
    case Kind::UnknownFormat:
        return "unrecognized music container format";
    case Kind::RecordParse:
        // Only record_parse creates a RecordParse error, and it always fills record_error_, so
        // dereferencing it here is sound.
        return record_error_->message();
    case Kind::OutOfRange:
        // The {:#x} format prints the offset in hex with a 0x prefix. For example, 26 prints as
        // 0x1a.
        return fmt::format("offset {:#x} ({}) is outside the {}-byte input", v[0], label(), v[1]);
    case Kind::SndFormat:
        return fmt::format("unsupported 'snd ' format: {} (only format 2 is decoded)", v[0]);
    case Kind::SndEncoding:
        return fmt::format("unsupported 'snd ' encoding: 0x{:02x} (only stdSH / 0x00 is decoded)", v[0]);
    case Kind::SndNoCommand:
        return "'snd ' resource has no soundCmd or bufferCmd";
    case Kind::AppleDoubleVersion:
        return fmt::format("AppleDouble version is 0x{:08x}, not the expected 0x00020000 (v2)", v[0]);
    case Kind::AppleDoubleNoFork:
        return "AppleDouble wrapper carries no resource fork (no entry id = 2)";
    case Kind::MacBinaryForkSize:
        return fmt::format(
            "MacBinary header matched but its declared {}-byte resource fork does not fit the {}-byte input",
            v[0], v[1]);
    case Kind::HmpSignature:
        return "HMP signature mismatch: expected HMIMIDIP, got " + byte_list(found());
    case Kind::HmpVersion:
        return "HMP version marker is " + byte_list(found()) + ", only 013195 is supported";
    case Kind::HmpStatus:
        return fmt::format("HMP track {} has unknown status byte 0x{:02x} at offset {:#x}", v[0], v[2], v[1]);
    case Kind::HmpDelta:
        return fmt::format("HMP track {} delta-time at offset {:#x} did not terminate within {} bytes", v[0],
                           v[1], v[2]);
    case Kind::SmfEvents:
        return fmt::format("malformed SMF event stream at offset {:#x}", v[0]);
    case Kind::SongMidiMissing:
        return fmt::format("SONG {} references Midi {}, absent from the resource fork",
                           static_cast<std::int64_t>(v[0]), v[1]);
    case Kind::InstMissing:
        // Argument {0} is used twice because the program number is also the INST id it selects.
        return fmt::format("program {0} selects INST id {0}, absent from the resource fork", v[0]);
    case Kind::SndMissing:
        return fmt::format("INST {} references 'snd ' {}, absent from the resource fork", v[0], v[1]);
    case Kind::NoSongForMidi:
        return fmt::format("no 'SONG' record pairs with Midi {}", v[0]);
    case Kind::SmodFilter:
        return fmt::format(
            "INST {} requests unimplemented smod filter {:#x} (only filter 0, volume scale, is decoded)",
            v[0], v[1]);
    case Kind::BankInvalid:
        return "OPL bank: " + text_;
    case Kind::Player41Invalid:
        return "Player 4.1A structure invalid: " + text_;
    case Kind::ModAudio:
        // Only the mod_audio factory creates a ModAudio error, and it always fills
        // mod_audio_error_.
        return mod_audio_error_->message();
    case Kind::WrongFormat:
        return fmt::format("unexpected music format for this operation: {}", format_name(format_));
    case Kind::SmfTrackCount:
        return fmt::format("HMP song has {} tracks, more than the 65535 a Standard MIDI File can hold", v[0]);
    }
    // Every enumerator returns inside the switch, so this line is reached only when kind_ holds a
    // value outside the enumeration.
    vek::fail_internal("vek_music::Error: unknown kind");
}

} // namespace vek_music
