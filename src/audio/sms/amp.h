// The amplitude table: 128 volume rows of 256 entries that scale an unsigned
// 8-bit sample about its centre 128 by (volume + 1) / 128, rounded. A voice
// copies one row and scales each sample with a single lookup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sms_audio {

class AmpTable {
public:
    static constexpr std::size_t rows = 128;
    static constexpr std::size_t columns = 256;
    using Row = std::array<std::uint8_t, columns>;

    // Computes every row from its rule.
    AmpTable();

    // The row of volume v (0 to 127); a larger v is a broken invariant.
    Row row(std::uint8_t v) const;
    std::uint8_t at(std::uint8_t v, std::uint8_t sample) const;

private:
    std::vector<std::uint8_t> cells_;
};

} // namespace sms_audio
