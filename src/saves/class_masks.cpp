/*
 * Builds two object-class masks by probing a graphics archive. The money-box mask records, for
 * each of eight keys, whether an entry exists at all. The species mask first resolves each species
 * to a form number through the archive's inline values, then tests that form against the fixed
 * alternate-form set.
 */
#include "saves/class_masks.h"

#include "graphics/archive.h"

namespace vek_saves {

namespace {

// The forms 0 to 12, 20, 37 to 39, 45, 51, 56, 59, 60 and 63; form s is bit s % 8 of byte s / 8.
constexpr std::array<std::uint8_t, 8> alternate_forms = {0xFF, 0x1F, 0x10, 0x00, 0xE0, 0x20, 0x08, 0x99};

constexpr std::uint8_t moneybox_category = 20;
constexpr std::uint8_t moneybox_entry_type = 5;
constexpr std::uint8_t moneybox_sub_index = 64;
constexpr std::uint8_t creature_category = 15;
constexpr std::uint8_t inline_entry_type = 11;

// Returns the inline value when the archive has the entry, and nothing when it does not, so
// callers can fall through to another sub-index.
std::optional<std::uint16_t> inline_value(const vek_graphics::Archive& archive, std::uint8_t species,
                                          std::uint8_t sub_index) {
    const auto found = archive.find(creature_category, species, inline_entry_type, sub_index);
    if (!found) return std::nullopt;
    return found->inline_value();
}

} // namespace

std::uint8_t compute_moneybox_cls2_mask(const vek_graphics::Archive& archive) {
    // The mask is built in an unsigned int and narrowed once at the end. With entries found for k
    // = 0 and k = 3, it ends as 0x09.
    unsigned mask = 0;
    for (unsigned k = 0; k < 8; ++k) {
        if (archive.find(moneybox_category, static_cast<std::uint8_t>(k), moneybox_entry_type,
                         moneybox_sub_index))
            mask |= 1u << k;
    }
    return static_cast<std::uint8_t>(mask);
}

SpeciesMask compute_creature_alt_species_mask(const vek_graphics::Archive& archive) {
    SpeciesMask mask{};
    for (unsigned i = 0; i < 128; ++i) {
        const auto species = static_cast<std::uint8_t>(i);
        std::uint16_t form = species;
        // Sub-index 5 wins over sub-index 4. The species number itself is the form only when
        // neither entry exists.
        if (const auto v = inline_value(archive, species, 5)) {
            form = *v;
        } else if (const auto w = inline_value(archive, species, 4)) {
            form = *w;
        }
        // A form of 64 or above is never a member, because the set's table covers only 8 bytes,
        // which is 64 bits. Form 20, for example, is read from byte 2, bit 4.
        if (form < 64 && (alternate_forms[form / 8] >> (form % 8) & 1u) != 0)
            mask[i / 8] = static_cast<std::uint8_t>(mask[i / 8] | 1u << (i % 8));
    }
    return mask;
}

} // namespace vek_saves
