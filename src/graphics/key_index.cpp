/*
 * Builds an open-addressing hash table that maps each entry key to the last position holding it,
 * together with a per-position link back to the previous position that has the same key. The
 * constructor takes the positions in order. Each position first records the slot's former last
 * position as its own link and then becomes the new last. last finds a key by linear probing from
 * its multiply-shift home slot, and previous follows the links backwards.
 */
#include "graphics/key_index.h"

#include <algorithm>
#include <bit>
#include <random>

#include "support/internal_failure.h"

namespace vek_graphics::ent1 {

namespace {

// An odd 64-bit multiplier, drawn once per process.
std::uint64_t hash_multiplier() {
    // This static is initialised once, on first use, and that initialisation is thread-safe;
    // setting the low bit keeps the multiplier odd.
    static const std::uint64_t multiplier = [] {
        std::random_device device;
        const std::uint64_t high = device();
        const std::uint64_t low = device();
        return (high << 32 | low) | 1;
    }();
    return multiplier;
}

} // namespace

KeyIndex::KeyIndex(std::span<const std::uint32_t> keys) {
    // The positions are stored as 32-bit values; a directory holds at most 65535 entries.
    vek::ensure(keys.size() < 0xFFFFFFFFu, "directory too large to index");
    // At most half full, so that a probe meets an empty slot soon.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(8, keys.size() * 2));
    // With 16 slots, countr_zero gives 4 and the shift is 60, so home keeps the top 4 bits of the
    // 64-bit product, which is a slot from 0 to 15.
    shift_ = static_cast<unsigned>(64 - std::countr_zero(capacity));
    slots_.assign(capacity, Slot{});
    previous_plus_one_.assign(keys.size(), 0);
    for (std::size_t position = 0; position < keys.size(); ++position) {
        const std::uint32_t key = keys[position];
        std::size_t at = home(key);
        // Probing stops at an empty slot or at the key's own slot, so a repeated key always lands
        // in the slot it used before.
        while (slots_[at].last_plus_one != 0 && slots_[at].key != key)
            at = (at + 1) & (capacity - 1);
        Slot& slot = slots_[at];
        // A key seen for the first time finds last_plus_one at 0, which ends its chain.
        previous_plus_one_[position] = slot.last_plus_one;
        slot.key = key;
        slot.last_plus_one = static_cast<std::uint32_t>(position + 1);
    }
}

std::size_t KeyIndex::home(std::uint32_t key) const {
    return static_cast<std::size_t>((std::uint64_t{key} * hash_multiplier()) >> shift_);
}

std::optional<std::size_t> KeyIndex::last(std::uint32_t key) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home(key);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.last_plus_one == 0) return std::nullopt;
        if (slot.key == key) return slot.last_plus_one - 1;
    }
}

std::optional<std::size_t> KeyIndex::previous(std::size_t position) const {
    if (position >= previous_plus_one_.size() || previous_plus_one_[position] == 0) return std::nullopt;
    return previous_plus_one_[position] - 1;
}

} // namespace vek_graphics::ent1
