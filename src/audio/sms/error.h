// sms_audio::Error: the sample-based synthesizer's error. The cause is always
// empty.
#pragma once

#include <cstdint>
#include <string>

#include "support/error.h"

namespace sms_audio {

class Error final : public vek::Error {
public:
    enum class Kind {
        // The MIDI file could not be read; the text says why.
        MalformedSmf,
        // The song would render more samples than a WAV file can hold.
        SongTooLong,
    };

    static Error malformed_smf(std::string text);
    static Error song_too_long(std::uint64_t samples, std::uint64_t limit);

    Kind kind() const { return kind_; }
    // The reason of a MalformedSmf, without the "malformed SMF: " prefix.
    const std::string& text() const { return text_; }

    std::string message() const override;

private:
    Error(Kind kind, std::string text, std::uint64_t samples, std::uint64_t limit)
        : kind_(kind), text_(std::move(text)), samples_(samples), limit_(limit) {}

    Kind kind_;
    std::string text_;
    std::uint64_t samples_;
    std::uint64_t limit_;
};

} // namespace sms_audio
