/*
 * Fills the 128 × 256 amplitude table at construction and serves either a copied row or a single
 * cell. Each access checks the volume against the row count.
 */
#include "audio/sms/amp.h"

#include <algorithm>

#include "support/internal_failure.h"

namespace sms_audio {

AmpTable::AmpTable() : cells_(rows * columns) {
    for (unsigned v = 0; v < rows; ++v) {
        for (unsigned s = 0; s < columns; ++s) {
            // (127 - v) + floor((v + 1)(2s + 1) / 256): row 127 is the identity.
            const unsigned cell = (127 - v) + (v + 1) * (2 * s + 1) / 256;
            cells_[v * columns + s] = static_cast<std::uint8_t>(cell);
        }
    }
}

AmpTable::Row AmpTable::row(std::uint8_t v) const {
    vek::ensure(v < rows, "amplitude row beyond the table");
    Row out;
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(v * columns);
    std::copy(first, first + static_cast<std::ptrdiff_t>(columns), out.begin());
    return out;
}

std::uint8_t AmpTable::at(std::uint8_t v, std::uint8_t sample) const {
    vek::ensure(v < rows, "amplitude row beyond the table");
    // Only the row needs a check: an 8-bit sample always lies inside the 256 columns.
    return cells_[std::size_t{v} * columns + sample];
}

} // namespace sms_audio
