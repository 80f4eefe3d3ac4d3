// vek_music::Error: the one error type of every reader in the music
// component. A variant carries the values its message shows; the two
// wrapping variants (RecordParse, ModAudio) show the inner error's message
// unchanged. The cause is always empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audio/mod/error.h"
#include "music/format.h"
#include "support/binio/read_error.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_music {

class Error final : public vek::Error {
public:
    enum class Kind {
        TooShort,
        UnknownFormat,
        RecordParse,
        OutOfRange,
        SndFormat,
        SndEncoding,
        SndNoCommand,
        AppleDoubleVersion,
        AppleDoubleNoFork,
        MacBinaryForkSize,
        HmpSignature,
        HmpVersion,
        HmpStatus,
        HmpDelta,
        SmfEvents,
        SongMidiMissing,
        InstMissing,
        SndMissing,
        NoSongForMidi,
        SmodFilter,
        BankInvalid,
        Player41Invalid,
        ModAudio,
        WrongFormat,
        // A song with more tracks than a Standard MIDI File header can count.
        SmfTrackCount,
    };

    static Error too_short(std::size_t needed, std::size_t got);
    static Error unknown_format();
    static Error record_parse(vek_binio::ReadError inner);
    // `label` names the region that did not fit; it must be a static text.
    static Error out_of_range(const char* label, std::size_t offset, std::size_t len);
    static Error snd_format(std::uint16_t format);
    static Error snd_encoding(std::uint8_t encode);
    static Error snd_no_command();
    static Error apple_double_version(std::uint32_t version);
    static Error apple_double_no_fork();
    static Error mac_binary_fork_size(std::size_t declared, std::size_t len);
    static Error hmp_signature(std::span<const std::uint8_t, 8> found);
    static Error hmp_version(std::span<const std::uint8_t, 6> found);
    static Error hmp_status(std::size_t track, std::size_t offset, std::uint8_t status);
    static Error hmp_delta(std::size_t track, std::size_t offset, std::size_t limit);
    static Error smf_events(std::size_t offset);
    static Error song_midi_missing(std::int16_t song_id, std::uint16_t midi_id);
    static Error inst_missing(std::uint8_t program);
    static Error snd_missing(std::uint8_t inst, std::uint16_t snd_id);
    static Error no_song_for_midi(std::uint16_t midi_id);
    static Error smod_filter(std::uint8_t inst, std::uint16_t filter);
    static Error bank_invalid(std::string text);
    static Error player41_invalid(std::string text);
    static Error mod_audio(::mod_audio::Error inner);
    static Error wrong_format(Format format);
    static Error smf_track_count(std::size_t tracks);

    Kind kind() const { return kind_; }
    // The variant's numeric fields in declaration order, unused ones 0 (for
    // OutOfRange: offset, len; for HmpStatus: track, offset, status). A
    // signed field holds its value converted to 64 bits unsigned.
    const std::array<std::uint64_t, 3>& values() const { return values_; }
    // The label of an OutOfRange, else empty.
    std::string_view label() const { return label_ ? label_ : ""; }
    // The bytes found by an HmpSignature or HmpVersion, else empty.
    std::span<const std::uint8_t> found() const { return {found_.data(), found_len_}; }
    // The text of a BankInvalid or Player41Invalid, else empty.
    const std::string& text() const { return text_; }
    // The format of a WrongFormat.
    Format format() const { return format_; }
    // The wrapped errors of RecordParse and ModAudio, else nullptr.
    const vek_binio::ReadError* record_error() const { return record_error_ ? &*record_error_ : nullptr; }
    const ::mod_audio::Error* mod_audio_error() const {
        return mod_audio_error_ ? &*mod_audio_error_ : nullptr;
    }

    std::string message() const override;

private:
    explicit Error(Kind kind, std::array<std::uint64_t, 3> values = {}) : kind_(kind), values_(values) {}
    static Error with_found(Kind kind, std::span<const std::uint8_t> found);

    Kind kind_;
    std::array<std::uint64_t, 3> values_;
    const char* label_ = nullptr;
    std::array<std::uint8_t, 8> found_{};
    std::size_t found_len_ = 0;
    std::string text_;
    Format format_ = Format::Hmp;
    std::optional<vek_binio::ReadError> record_error_;
    std::optional<::mod_audio::Error> mod_audio_error_;
};

template <class T> using Result = vek::Result<T, Error>;

} // namespace vek_music
