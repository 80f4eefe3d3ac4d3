// opl_audio::Error: the FM synthesizer's error. Its one variant belongs to the
// sequencer; the chip models themselves do not fail.
#pragma once

#include <string>

#include "support/error.h"

namespace opl_audio {

class Error final : public vek::Error {
public:
    enum class Kind {
        EmptyEventStream,
    };

    static Error empty_event_stream() { return Error(Kind::EmptyEventStream); }

    Kind kind() const { return kind_; }
    std::string message() const override;

private:
    explicit Error(Kind kind) : kind_(kind) {}

    Kind kind_;
};

} // namespace opl_audio
