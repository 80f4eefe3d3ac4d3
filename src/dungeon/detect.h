// Byte-order detection: nothing in a dungeon file states its byte order, so
// each order is tried in turn, little-endian first, and the first whose header
// is plausible and whose claimed size fits the input wins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dungeon/endian.h"

namespace vek_dungeon {

// The header read in `order` is plausible and the input holds the size it claims.
bool header_fits(std::span<const std::uint8_t> bytes, ByteOrder order);

// Little-endian first, then big-endian; nothing when neither fits.
std::optional<ByteOrder> detect_byte_order(std::span<const std::uint8_t> bytes);

// Why detection would not read `bytes` in `order` (which header value rules
// it out, or that the other order is tried first and fits too), or nothing
// when it would.
std::optional<std::string> detection_refusal(std::span<const std::uint8_t> bytes, ByteOrder order);

} // namespace vek_dungeon
