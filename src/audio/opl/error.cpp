/*
 * Gives each opl_audio::Error kind its message; an unlisted kind fails as an internal error.
 */
#include "audio/opl/error.h"

#include "support/internal_failure.h"

namespace opl_audio {

std::string Error::message() const {
    switch (kind_) {
    case Kind::EmptyEventStream:
        return "empty event stream";
    }
    vek::fail_internal("opl_audio::Error: unknown kind");
}

} // namespace opl_audio
