/*
 * Builds the two kinds of synthesizer error and renders their messages. Each factory fills only
 * the fields its own message uses and leaves the others empty or zero.
 */
#include "audio/sms/error.h"

#include <fmt/format.h>

#include "support/internal_failure.h"

namespace sms_audio {

Error Error::malformed_smf(std::string text) { return Error(Kind::MalformedSmf, std::move(text), 0, 0); }

Error Error::song_too_long(std::uint64_t samples, std::uint64_t limit) {
    return Error(Kind::SongTooLong, {}, samples, limit);
}

std::string Error::message() const {
    switch (kind_) {
    case Kind::MalformedSmf:
        return "malformed SMF: " + text_;
    case Kind::SongTooLong:
        return fmt::format("song renders {} samples, more than the {} that a 16-bit WAV file can hold",
                           samples_, limit_);
    }
    // Every case returns, so this line is reached only when the kind holds a value outside the
    // enumeration.
    vek::fail_internal("sms_audio::Error: unknown kind");
}

} // namespace sms_audio
