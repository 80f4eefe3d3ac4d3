// The masks through which the record stream codes object bodies. A mask has
// one byte per body byte; a set bit means that bit of the body byte is stored
// (bytes in order, bits 7 down to 0). The tables are written for the
// little-endian record layout; select_object_mask turns a mask into the
// big-endian layout by swapping the bytes of each 16-bit field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vek_saves {

using MaskView = std::span<const std::uint8_t>;

// The body mask of a record type in the retail or the beta table: as long as
// the type's record size, empty for types 11 to 13; the retail and beta
// tables differ for doors, scrolls and chests only. Types above 15 are a
// broken invariant.
MaskView retail_body_mask(std::uint8_t rec_type);
MaskView beta_body_mask(std::uint8_t rec_type);
inline MaskView body_mask(std::uint8_t rec_type, bool beta) {
    return beta ? beta_body_mask(rec_type) : retail_body_mask(rec_type);
}

// Masks chosen by the context, the same in retail and beta saves.
// A creature whose species bit is 0 (row 4 of the tables) or 1.
extern const std::array<std::uint8_t, 16> creature_mask_0;
extern const std::array<std::uint8_t, 16> creature_mask_1;
// A chest of odd class.
extern const std::array<std::uint8_t, 8> chest_odd_class_mask;
// A misc item inside a money box.
extern const std::array<std::uint8_t, 4> misc_moneybox_mask;
// A missile outside or among a creature's possessions, in the save's byte
// order already: used without select_object_mask.
MaskView missile_mask(bool in_possessions, bool big_endian);

// The mask itself for a little-endian save; for a big-endian one a copy with
// the bytes of each pair (0, 1), (2, 3), ... exchanged, an odd last byte in
// place. A creature (type 4) keeps bytes 4 and 5, its two single-byte
// fields, in place; its mask must hold 16 bytes.
std::vector<std::uint8_t> select_object_mask(std::uint8_t rec_type, MaskView mask, bool big_endian);

// The beta table's mask of a type, or nothing for types 11 to 13 and above 15.
std::optional<std::vector<std::uint8_t>> beta_default_mask_for_type(std::uint8_t rec_type);

// Every body mask a coder uses, chosen for one save (byte order and table)
// once, so that coding a record takes no allocation.
class BodyMasks {
public:
    BodyMasks(bool big_endian, bool beta);

    // Rows 0 to 15 of the save's table, through select_object_mask.
    MaskView table(std::uint8_t rec_type) const { return rows_.at(rec_type); }
    MaskView creature(bool species_bit) const { return species_bit ? creature_1_ : creature_0_; }
    MaskView chest(bool odd_class) const { return odd_class ? chest_odd_ : rows_[9]; }
    MaskView misc(bool moneybox) const { return moneybox ? misc_moneybox_ : rows_[10]; }
    MaskView missile(bool in_possessions) const { return missile_mask(in_possessions, big_endian_); }

private:
    bool big_endian_;
    std::array<std::vector<std::uint8_t>, 16> rows_;
    std::vector<std::uint8_t> creature_0_;
    std::vector<std::uint8_t> creature_1_;
    std::vector<std::uint8_t> chest_odd_;
    std::vector<std::uint8_t> misc_moneybox_;
};

} // namespace vek_saves
