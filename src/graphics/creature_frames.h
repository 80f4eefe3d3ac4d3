// The creature frame table (entry (1, 0, 7, 10)): 14-byte records, each a
// 16-bit little-endian value and 12 further bytes, kept as stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/binio/endian.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_graphics::creature_frames {

struct CreatureFrame {
    std::uint16_t value = 0;
    std::array<std::uint8_t, 12> bytes{};

    static constexpr std::string_view record_name = "CreatureFrame";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Little;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("value", self.value);
        visit("bytes", self.bytes);
    }
    bool operator==(const CreatureFrame&) const = default;
};

inline constexpr std::size_t frame_size = 14;

// A payload that is empty or not a whole number of records.
class CreatureFrameError final : public vek::Error {
public:
    explicit CreatureFrameError(std::size_t payload_len) : payload_len_(payload_len) {}
    std::size_t payload_len() const { return payload_len_; }
    std::string message() const override;

private:
    std::size_t payload_len_;
};

struct CreatureFrameTable {
    // In payload order; never empty.
    std::vector<CreatureFrame> frames;

    static vek::Result<CreatureFrameTable, CreatureFrameError> parse(std::span<const std::uint8_t> payload);
};

} // namespace vek_graphics::creature_frames

namespace vek_graphics {
using creature_frames::CreatureFrameError;
using creature_frames::CreatureFrameTable;
} // namespace vek_graphics
