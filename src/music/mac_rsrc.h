// Macintosh resource forks: the fork found inside its wrapper (none,
// AppleDouble or MacBinary) and read into a flat list of resources. All
// values are big-endian. A ResourceFork borrows the input: payloads and names
// are views of the caller's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "music/error.h"

namespace vek_music {

using TypeCode = std::array<std::uint8_t, 4>;

// How the fork was found.
enum class ForkWrapper { Raw, AppleDouble, MacBinary };

struct ResourceEntry {
    // The resource's data, without its length word.
    std::span<const std::uint8_t> payload;
    // The name's bytes without their length byte; empty when the reference has no name.
    std::optional<std::span<const std::uint8_t>> name;
    // The type's four bytes in file order, e.g. 's', 'n', 'd', ' '.
    TypeCode type_code{};
    std::int16_t id = 0;
};

class ResourceFork {
public:
    // Reads a fork given without a wrapper.
    static Result<ResourceFork> parse(std::span<const std::uint8_t> fork);
    // Unwraps the input, then reads the fork; the wrapper is not kept.
    static Result<ResourceFork> open(std::span<const std::uint8_t> input);

    // The resources type by type in type-list order, within a type in reference-list order.
    const std::vector<ResourceEntry>& entries() const { return entries_; }
    // The first resource with this type and id, or nullptr.
    const ResourceEntry* find(const TypeCode& type_code, std::int16_t id) const;
    std::size_t count_of_type(const TypeCode& type_code) const;

private:
    std::vector<ResourceEntry> entries_;
};

// The wrapper and the fork's bytes: an AppleDouble file (magic 00 05 16 07)
// gives its entry with id 2; a MacBinary header gives the bytes after the
// header and the padded data fork; anything else is taken as a raw fork.
Result<std::pair<ForkWrapper, std::span<const std::uint8_t>>>
unwrap_resource_fork_tagged(std::span<const std::uint8_t> input);
// The fork's bytes alone.
Result<std::span<const std::uint8_t>> unwrap_resource_fork(std::span<const std::uint8_t> input);

} // namespace vek_music
