/*
 * Builds the reader's error values and renders them. Context lines are appended as the reader
 * unwinds, so message() prints the inner failure first and then each context line on its own line.
 */
#include "support/binio/read_error.h"

#include <fmt/format.h>

namespace vek_binio {

// End of input is an Io error told apart only by its text equalling eof_text, which is what is_eof
// compares.
ReadError ReadError::eof() { return ReadError(Kind::Io, std::string(eof_text), 0); }

ReadError ReadError::io(std::string text) { return ReadError(Kind::Io, std::move(text), 0); }

ReadError ReadError::assertion(std::string message, std::uint64_t pos) {
    return ReadError(Kind::Assert, std::move(message), pos);
}

ReadError ReadError::bad_magic(std::uint64_t pos, std::string found) {
    return ReadError(Kind::BadMagic, std::move(found), pos);
}

void ReadError::add_context(std::string_view field, std::string_view record) {
    context_.push_back(fmt::format("While parsing field '{}' in {}", field, record));
}

std::string ReadError::message() const {
    std::string out;
    switch (kind_) {
    case Kind::Io:
        out = text_;
        break;
    case Kind::Assert:
        // The position prints in hex: pos 26 gives "... at 0x1a".
        out = fmt::format("{} at 0x{:x}", text_, pos_);
        break;
    case Kind::BadMagic:
        out = fmt::format("bad magic at 0x{:x}: {}", pos_, text_);
        break;
    }
    for (const auto& line : context_) {
        out += '\n';
        out += line;
    }
    return out;
}

} // namespace vek_binio
