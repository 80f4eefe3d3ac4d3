// The directory's index from an entry key (its first four class bytes packed
// into 32 bits) to the positions of the entries with that key. Each key's
// positions form a chain from the last entry back to the first, so a key's
// last entry is one probe away and the language look-up walks the chain from
// its end. The hash is a multiply-shift with a multiplier drawn at random once
// per process: keys come from the input, and a fixed hash would let a crafted
// directory make every probe walk the whole table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vek_graphics::ent1 {

class KeyIndex {
public:
    KeyIndex() = default;
    // Indexes `keys`, position i holding keys[i].
    explicit KeyIndex(std::span<const std::uint32_t> keys);

    // The last position with that key, or nothing.
    std::optional<std::size_t> last(std::uint32_t key) const;
    // The position before `position` with the same key, or nothing.
    std::optional<std::size_t> previous(std::size_t position) const;

private:
    struct Slot {
        std::uint32_t key = 0;
        // Last position + 1; 0 marks an empty slot.
        std::uint32_t last_plus_one = 0;
    };

    std::size_t home(std::uint32_t key) const;

    std::vector<Slot> slots_;
    // Per position: the previous position with the same key + 1, or 0.
    std::vector<std::uint32_t> previous_plus_one_;
    unsigned shift_ = 64;
};

} // namespace vek_graphics::ent1
