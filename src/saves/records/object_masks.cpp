/*
 * Holds the record-type body masks in the little-endian layout and turns them into the save's byte
 * order. table_row picks each type's row from the retail or beta table as a span over static
 * arrays. select_object_mask copies a mask, swapping the bytes of each 16-bit pair for big-endian
 * saves. BodyMasks runs that conversion once for all 16 rows and the four context masks, so its
 * accessors hand out spans into vectors it owns. The missile masks already exist in both byte
 * orders and skip the conversion.
 */
#include "saves/records/object_masks.h"

#include <utility>

#include "support/internal_failure.h"

namespace vek_saves {

namespace {

constexpr std::array<std::uint8_t, 4> door_retail = {0x00, 0x00, 0x00, 0x3E};
constexpr std::array<std::uint8_t, 4> door_beta = {0x00, 0x00, 0x00, 0x1E};
constexpr std::array<std::uint8_t, 6> teleporter = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> text = {0x00, 0x00, 0x01, 0x00};
constexpr std::array<std::uint8_t, 8> actuator = {0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 16> creature = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x3F,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x07};
constexpr std::array<std::uint8_t, 4> weapon = {0x00, 0x00, 0xFF, 0x3D};
constexpr std::array<std::uint8_t, 4> clothes = {0x00, 0x00, 0xFF, 0x1F};
constexpr std::array<std::uint8_t, 4> scroll_retail = {0x00, 0x00, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 4> scroll_beta = {0x00, 0x00, 0xFF, 0x03};
constexpr std::array<std::uint8_t, 4> potion = {0x00, 0x00, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 8> chest_retail = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x04};
constexpr std::array<std::uint8_t, 8> chest_beta = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> misc = {0x00, 0x00, 0xFF, 0xC0};
constexpr std::array<std::uint8_t, 8> missile = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x03};
constexpr std::array<std::uint8_t, 4> cloud = {0x00, 0x00, 0xFF, 0xFF};

// Each big-endian array is its little-endian twin with bytes 6 and 7 exchanged, which is what
// select_object_mask would produce. Bytes 4 and 5 are equal, so swapping them changes nothing.
constexpr std::array<std::uint8_t, 8> missile_outside_le = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x03};
constexpr std::array<std::uint8_t, 8> missile_outside_be = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0xFF};
constexpr std::array<std::uint8_t, 8> missile_possessed_le = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00};
constexpr std::array<std::uint8_t, 8> missile_possessed_be = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01};

// The span points into the static arrays above, so it stays valid for the program's life.
MaskView table_row(std::uint8_t rec_type, bool beta) {
    switch (rec_type) {
    case 0:
        return beta ? MaskView(door_beta) : MaskView(door_retail);
    case 1:
        return teleporter;
    case 2:
        return text;
    case 3:
        return actuator;
    case 4:
        return creature;
    case 5:
        return weapon;
    case 6:
        return clothes;
    case 7:
        return beta ? MaskView(scroll_beta) : MaskView(scroll_retail);
    case 8:
        return potion;
    case 9:
        return beta ? MaskView(chest_beta) : MaskView(chest_retail);
    case 10:
        return misc;
    case 11:
    case 12:
    case 13:
        // An empty span, so no body bytes are coded for these types.
        return {};
    case 14:
        return missile;
    case 15:
        return cloud;
    default:
        // Reached only for types above 15, which callers must not pass.
        vek::fail_internal("a body mask asked for a record type above 15");
    }
}

} // namespace

// A copy of table row 4, so species bit 0 and the plain creature row always agree.
const std::array<std::uint8_t, 16> creature_mask_0 = creature;
const std::array<std::uint8_t, 16> creature_mask_1 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x3F,
                                                      0xFF, 0x07, 0xFF, 0xFF, 0x3F, 0x00, 0x00, 0x07};
const std::array<std::uint8_t, 8> chest_odd_class_mask = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0xFF, 0xFF};
const std::array<std::uint8_t, 4> misc_moneybox_mask = {0x00, 0x00, 0x7F, 0xFF};

MaskView retail_body_mask(std::uint8_t rec_type) { return table_row(rec_type, false); }
MaskView beta_body_mask(std::uint8_t rec_type) { return table_row(rec_type, true); }

MaskView missile_mask(bool in_possessions, bool big_endian) {
    if (in_possessions) return big_endian ? MaskView(missile_possessed_be) : MaskView(missile_possessed_le);
    return big_endian ? MaskView(missile_outside_be) : MaskView(missile_outside_le);
}

// Example: the weapon row {0x00, 0x00, 0xFF, 0x3D} becomes {0x00, 0x00, 0x3D, 0xFF} in a
// big-endian save.
std::vector<std::uint8_t> select_object_mask(std::uint8_t rec_type, MaskView mask, bool big_endian) {
    std::vector<std::uint8_t> out(mask.begin(), mask.end());
    if (!big_endian) return out;
    if (rec_type == 4) {
        vek::ensure(out.size() >= 16, "a creature mask holds 16 bytes");
        for (std::size_t i = 0; i < 16; i += 2) {
            // Skipping i == 4 leaves the pair at bytes 4 and 5 untouched, while pairs 0–1, 2–3 and
            // 6–7 through 14–15 are swapped.
            if (i != 4) std::swap(out[i], out[i + 1]);
        }
        return out;
    }
    // The condition i + 1 < size leaves an odd last byte in place.
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

// The copy is in the little-endian layout; no byte-order swap is applied here.
std::optional<std::vector<std::uint8_t>> beta_default_mask_for_type(std::uint8_t rec_type) {
    if (rec_type > 15 || (rec_type >= 11 && rec_type <= 13)) return std::nullopt;
    const MaskView mask = beta_body_mask(rec_type);
    return std::vector<std::uint8_t>(mask.begin(), mask.end());
}

BodyMasks::BodyMasks(bool big_endian, bool beta)
    : big_endian_(big_endian), creature_0_(select_object_mask(4, creature_mask_0, big_endian)),
      creature_1_(select_object_mask(4, creature_mask_1, big_endian)),
      chest_odd_(select_object_mask(9, chest_odd_class_mask, big_endian)),
      misc_moneybox_(select_object_mask(10, misc_moneybox_mask, big_endian)) {
    // Rows 11 to 13 become empty vectors. chest() and misc() reuse rows 9 and 10 when the context
    // mask does not apply.
    for (std::uint8_t t = 0; t < rows_.size(); ++t)
        rows_[t] = select_object_mask(t, body_mask(t, beta), big_endian);
}

} // namespace vek_saves
