// The two coders of object chains. A chain is a run of records, each behind a
// presence bit 1 and ended by a bit 0 (in single mode one record and no end
// bit): the 4-bit record type, a 2-bit index offset where the chain codes
// them, a few values that depend on the type and the context (a creature's
// species, a chest's class and extra bit, a cloud's value), the body through
// the mask that type and context choose, and nested chains: a creature's
// possessions, an even-class chest's contents and a missile's projectile.
//
// A coder is built for one pass over a record stream and used phase after
// phase; the decoder queues a postfix entry for every possessed missile and
// every odd-class chest with its extra bit set, which the cloud postfix
// takes over. Chains nest at most 128 calls deep.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "saves/checkcode.h"
#include "saves/records/object_masks.h"
#include "saves/suppression.h"

namespace vek_saves {

// Chain calls that may be open at once; one more fails with DepthExceeded.
inline constexpr std::size_t chain_depth_limit = 128;

// An entry queued for the cloud postfix: (14, 0) per possessed missile,
// (9, 0) per odd-class chest whose extra bit is set.
struct PendingPostfix {
    std::uint8_t rec_type = 0;
    std::uint16_t rec_index = 0;

    bool operator==(const PendingPostfix&) const = default;
};

// A value of 8 + `low_bits` bits (`low_bits` 1 to 8) coded as two bytes
// through FF and a mask of `low_bits` low bits (8 bits, then `low_bits`): a
// little-endian save puts the value's low 8 bits in the first byte, a
// big-endian save its high 8 bits.
SuppressionResult<std::uint16_t> read_split_value(SuppressionDecoder& bits, unsigned low_bits,
                                                  bool big_endian);
// `value` must fit 8 + `low_bits` bits.
void write_split_value(SuppressionEncoder& bits, std::uint16_t value, unsigned low_bits, bool big_endian);

// The 10-bit value of a cloud and of the cloud postfix: through FF 03.
inline SuppressionResult<std::uint16_t> read_ten_bit_value(SuppressionDecoder& bits, bool big_endian) {
    return read_split_value(bits, 2, big_endian);
}
inline void write_ten_bit_value(SuppressionEncoder& bits, std::uint16_t value, bool big_endian) {
    write_split_value(bits, value, 2, big_endian);
}

// 128 species bits: species s is bit s % 8 of byte s / 8.
using SpeciesMask = std::array<std::uint8_t, 16>;

// The state both coders share. The byte order and the table are fixed when
// the coder is built; the context flags change while nested chains are coded.
struct ChainCoderState {
    ChainCoderState(bool big_endian, bool beta, std::uint8_t moneybox_mask,
                    std::optional<SpeciesMask> alt_species_mask);

    std::vector<PendingPostfix> pending_postfix;
    // Chain calls currently open.
    std::size_t depth = 0;
    bool in_possessions = false;
    bool in_projectile = false;
    bool moneybox_context = false;
    std::optional<SpeciesMask> alt_species_mask;
    const bool big_endian;
    const bool beta;
    // Bit k: a chest whose type (attribute bits 13 to 15) is k is a money box.
    std::uint8_t moneybox_mask;

    // The species bit of a creature's 7-bit value: from the alternate-species
    // mask when there is one, else the value's lowest bit.
    bool species_bit(std::uint8_t species) const;
    // Whether a chest body, as the decoder sees it (through its even-class
    // mask), is a money box.
    bool is_moneybox(std::span<const std::uint8_t> chest_body) const;
    const BodyMasks& masks() const { return masks_; }

private:
    BodyMasks masks_;
};

class CheckcodeDecoder : public ChainCoderState {
public:
    CheckcodeDecoder(SuppressionDecoder& bits_, bool big_endian_, bool beta_, std::uint8_t moneybox_mask_ = 0,
                     std::optional<SpeciesMask> alt_species_mask_ = std::nullopt)
        : ChainCoderState(big_endian_, beta_, moneybox_mask_, alt_species_mask_), bits(bits_) {}

    // Reads one chain at the reader's position. On failure the bits read
    // stay consumed, entries queued stay queued and the context flags keep
    // the values they had where reading stopped; `depth` is restored.
    SuppressionResult<CheckcodeChain> read_chain(bool with_index_offsets, bool as_chain);

    // One byte through a one-byte mask; a stream that ends is UnexpectedEnd at byte 0.
    SuppressionResult<std::uint8_t> read_masked_byte(std::uint8_t mask);

    SuppressionDecoder& bits;

private:
    SuppressionResult<std::vector<CheckcodeRecord>> read_records(bool with_index_offsets, bool as_chain);
    // Reads the record whose type is already in `record`; false when the
    // record ends its chain at once (a cloud in a projectile chain).
    SuppressionResult<bool> read_record_rest(CheckcodeRecord& record, bool with_index_offsets);
    SuppressionResult<std::vector<std::uint8_t>> read_body(MaskView mask, std::size_t size);
};

class CheckcodeEncoder : public ChainCoderState {
public:
    CheckcodeEncoder(SuppressionEncoder& bits_, bool big_endian_, bool beta_, std::uint8_t moneybox_mask_ = 0,
                     std::optional<SpeciesMask> alt_species_mask_ = std::nullopt)
        : ChainCoderState(big_endian_, beta_, moneybox_mask_, alt_species_mask_), bits(bits_) {}

    // Appends the chain's bits. A chain that would read back as something
    // else is refused (Unencodable, naming the field by its path from the
    // chain): a value wider than its coded bits, a field or nested record
    // that the type and context do not code, a body longer than its record,
    // more than one record in single mode, records behind the cloud that
    // ends a projectile chain. Bits written before a failure stay written.
    SuppressionResult<void> write_chain(const CheckcodeChain& chain, bool with_index_offsets, bool as_chain);
    // The single-mode chain of one record, or of none (a bit 0), as an
    // inventory slot or the cursor item is coded; a refusal names the
    // record's own fields.
    SuppressionResult<void> write_slot(const CheckcodeRecord* record);

    SuppressionEncoder& bits;

private:
    SuppressionResult<void> write_records(std::span<const CheckcodeRecord> records, bool with_index_offsets,
                                          bool as_chain);
    // Writes one record after its presence bit; true when it ends its chain.
    SuppressionResult<bool> write_record(const CheckcodeRecord& record, bool with_index_offsets);
    SuppressionResult<void> write_body(const CheckcodeRecord& record, MaskView mask);
    SuppressionResult<void> write_nested(std::span<const CheckcodeRecord> records, bool with_index_offsets,
                                         bool as_chain);
};

} // namespace vek_saves
