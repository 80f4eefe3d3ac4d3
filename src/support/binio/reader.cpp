/*
 * Checks that the next bytes equal a magic value. It advances only on a match, and too few bytes
 * is an end-of-input error.
 */
#include "support/binio/reader.h"

#include <fmt/format.h>

namespace vek_binio {

ReadResult<void> Reader::magic(std::span<const std::uint8_t> expected) {
    if (remaining() < expected.size()) return vek::unexpected(ReadError::eof());
    auto found = data_.subspan(pos_, expected.size());
    if (!std::equal(found.begin(), found.end(), expected.begin())) {
        // Found bytes print as hex pairs, such as "7f 45".
        return vek::unexpected(ReadError::bad_magic(pos_, fmt::format("{:02x}", fmt::join(found, " "))));
    }
    pos_ += expected.size();
    return {};
}

} // namespace vek_binio
