// The record reader's and writer's byte order. Numbered big = 0, little = 1:
// callers holding another byte-order type translate it by meaning, never by
// number.
#pragma once

#include <cstdint>

namespace vek_binio {

enum class Endian : std::uint8_t { Big = 0, Little = 1 };

} // namespace vek_binio
