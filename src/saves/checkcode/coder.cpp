/*
 * Decodes and encodes chains of coded records through the bit coders. On the decode side,
 * read_chain calls read_records, which reads a presence bit and a 4-bit type per record.
 * read_record_rest then reads that type's prefix values, its body through a mask and any nested
 * chain, recursing into read_records. The encoder mirrors this path: write_chain, write_nested and
 * write_slot lead to write_records and then write_record, which also rejects any field the stream
 * would not code, so that a record reads back as written. Both sides share state through the chain
 * coder: in_possessions, in_projectile and moneybox_context pick masks for nested records,
 * pending_postfix collects odd chests with their extra bit set and missiles among possessions in
 * stream order, and depth caps nesting. The encoder and decoder agree only when built with the
 * same byte order, beta setting and masks.
 */
#include "saves/checkcode/coder.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "saves/sksave.h"
#include "support/internal_failure.h"

namespace vek_saves {

namespace {

constexpr std::uint8_t creature_type = 4;
constexpr std::uint8_t chest_type = 9;
constexpr std::uint8_t misc_type = 10;
constexpr std::uint8_t missile_type = 14;
constexpr std::uint8_t cloud_type = 15;
// The least termination value: 0xFF80 plus a 7-bit value.
constexpr std::uint16_t termination_base = 0xFF80;
// Ten coded bits give values up to 1023.
constexpr std::uint16_t max_cloud_index = 0x3FF;

// Types 11 to 13 code nothing after the type nibble and the optional index offset.
constexpr bool has_no_records(std::uint8_t rec_type) { return rec_type >= 11 && rec_type <= 13; }

// Counts one open chain call for as long as it lives.
class DepthGuard {
public:
    // The destructor runs on every return path, error returns included, so depth stays balanced.
    explicit DepthGuard(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    std::size_t& depth_;
};

// For example, a value of 5 in 2 bits reports "5 is wider than its 2 coded bits (at most 3)".
SuppressionError too_wide(std::string_view field, std::uint64_t value, unsigned bits) {
    return SuppressionError::unencodable(
        std::string(field),
        fmt::format("{} is wider than its {} coded bits (at most {})", value, bits, (1u << bits) - 1));
}

// What a record's type and context code beside its type nibble, index offset and body.
struct Coded {
    // Every case starts from a body and nothing else coded. write_record turns fields on before
    // calling first_uncoded.
    bool body = true;
    bool ai_spec_flags = false;
    bool chest_class = false;
    bool sub_records = false;
    bool cloud_index = false;
    bool termination_value = false;
    bool chest_extra_flag = false;
};

template <class T> std::string shown(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else {
        // The unary + promotes a uint8_t to int, so fmt prints a number rather than a character.
        return fmt::format("{}", +value);
    }
}

template <class T>
std::optional<SuppressionError> check_absent(std::string_view name, const std::optional<T>& value,
                                             bool coded) {
    // A field is an error only when it is both set and not coded; absent fields always pass.
    if (coded || !value) return std::nullopt;
    return SuppressionError::unencodable(
        std::string(name),
        fmt::format("{} is set where the record stream codes nothing; it would read back as absent",
                    shown(*value)));
}

// The first field the record holds that its type and context do not code.
std::optional<SuppressionError> first_uncoded(const CheckcodeRecord& r, const Coded& coded) {
    // The checks follow the field order, and only the first offending field is reported.
    if (!coded.body && !r.data.empty()) {
        return SuppressionError::unencodable(
            "data", fmt::format("{} bytes are set where the record stream codes no body; they would "
                                "read back as none",
                                r.data.size()));
    }
    if (auto e = check_absent("ai_spec_flags", r.ai_spec_flags, coded.ai_spec_flags)) return e;
    if (auto e = check_absent("chest_class", r.chest_class, coded.chest_class)) return e;
    if (!coded.sub_records && !r.sub_records.empty()) {
        return SuppressionError::unencodable(
            "sub_records", fmt::format("{} records are set where the record stream codes no nested "
                                       "chain; they would be lost",
                                       r.sub_records.size()));
    }
    if (auto e = check_absent("cloud_index", r.cloud_index, coded.cloud_index)) return e;
    if (auto e = check_absent("termination_value", r.termination_value, coded.termination_value)) return e;
    if (auto e = check_absent("chest_extra_flag", r.chest_extra_flag, coded.chest_extra_flag)) return e;
    // chest_class_high_bit has no place in the stream, so true can never round-trip.
    if (r.chest_class_high_bit) {
        return SuppressionError::unencodable("chest_class_high_bit",
                                             "true is never coded; it would read back as false");
    }
    return std::nullopt;
}

} // namespace

SuppressionResult<std::uint16_t> read_split_value(SuppressionDecoder& bits, unsigned low_bits,
                                                  bool big_endian) {
    vek::ensure(low_bits >= 1 && low_bits <= 8, "a split value has 1 to 8 low bits");
    const unsigned low_mask = (1u << low_bits) - 1;
    const std::array<std::uint8_t, 2> mask = {0xFF, static_cast<std::uint8_t>(low_mask)};
    // The low byte is kept whole, and only the low bits of the second byte are taken, masked again
    // below.
    auto bytes = bits.decode_record(mask, 2, 1);
    if (!bytes) return vek::unexpected(std::move(bytes).error());
    const unsigned b0 = (*bytes)[0];
    const unsigned b1 = (*bytes)[1] & low_mask;
    // With 2 low bits and bytes 0xAB and 0x03, big-endian gives 0xAB << 2 | 3 = 0x2AF, and
    // little-endian gives 0xAB | 3 << 8 = 0x3AB.
    return static_cast<std::uint16_t>(big_endian ? b0 << low_bits | b1 : b0 | b1 << 8);
}

void write_split_value(SuppressionEncoder& bits, std::uint16_t value, unsigned low_bits, bool big_endian) {
    vek::ensure(low_bits >= 1 && low_bits <= 8, "a split value has 1 to 8 low bits");
    // The value must fit in 8 + low_bits bits; with 2 low bits, at most 0x3FF.
    vek::ensure(value >> (8 + low_bits) == 0, "a split value fits its coded bits");
    const unsigned v = value;
    // The bits are written in the order read_split_value reads them. For 0x2AF with 2 low bits,
    // big-endian writes 0xAB and then 3.
    bits.write_nbits(static_cast<std::uint16_t>(big_endian ? v >> low_bits : v & 0xFFu), 8);
    bits.write_nbits(static_cast<std::uint16_t>(big_endian ? v & ((1u << low_bits) - 1) : v >> 8), low_bits);
}

// ---- shared state -------------------------------------------------------------

ChainCoderState::ChainCoderState(bool big_endian_, bool beta_, std::uint8_t moneybox_mask_,
                                 std::optional<SpeciesMask> alt_species_mask_)
    : alt_species_mask(alt_species_mask_), big_endian(big_endian_), beta(beta_),
      moneybox_mask(moneybox_mask_), masks_(big_endian_, beta_) {}

bool ChainCoderState::species_bit(std::uint8_t species) const {
    const unsigned v = species & 0x7Fu;
    // With the table, bit v % 8 of byte v / 8 is used, so species 0x13 reads bit 3 of byte 2.
    // Without a table, the species' own low bit decides.
    if (alt_species_mask) return ((*alt_species_mask)[v / 8] >> (v % 8) & 1u) != 0;
    return (v & 1u) != 0;
}

bool ChainCoderState::is_moneybox(std::span<const std::uint8_t> chest_body) const {
    const MaskView mask = masks_.chest(false);
    vek::ensure(chest_body.size() >= 6 && mask.size() >= 6, "a chest body holds its attributes");
    // The attribute word comes from bytes 4 and 5 after the non-odd chest mask and is assembled in
    // the save's byte order. It marks a moneybox when bits 1 and 2 are clear and moneybox_mask has
    // the bit selected by its top three bits. For example, 0x6000 tests bit 3.
    const unsigned b4 = chest_body[4] & mask[4];
    const unsigned b5 = chest_body[5] & mask[5];
    const unsigned attributes = big_endian ? (b4 << 8 | b5) : (b5 << 8 | b4);
    return (attributes & 0x0006u) == 0 && (moneybox_mask >> (attributes >> 13) & 1u) != 0;
}

// ---- decoder ------------------------------------------------------------------

SuppressionResult<std::uint8_t> CheckcodeDecoder::read_masked_byte(std::uint8_t mask) {
    unsigned byte = 0;
    // One bit is read per set mask bit, highest first, and unmasked bits stay 0. Mask 0x0F reads 4
    // bits.
    for (int bit = 7; bit >= 0; --bit) {
        if ((mask >> bit & 1) == 0) continue;
        const auto got = bits.read_1bit();
        if (!got) return vek::unexpected(SuppressionError::unexpected_end(0));
        if (*got) byte |= 1u << bit;
    }
    return static_cast<std::uint8_t>(byte);
}

SuppressionResult<std::vector<std::uint8_t>> CheckcodeDecoder::read_body(MaskView mask, std::size_t size) {
    return bits.decode_record(mask, size, 1);
}

SuppressionResult<CheckcodeChain> CheckcodeDecoder::read_chain(bool with_index_offsets, bool as_chain) {
    auto records = read_records(with_index_offsets, as_chain);
    if (!records) return vek::unexpected(std::move(records).error());
    return CheckcodeChain{std::move(*records)};
}

SuppressionResult<std::vector<CheckcodeRecord>> CheckcodeDecoder::read_records(bool with_index_offsets,
                                                                               bool as_chain) {
    // Depth is checked before it is raised, so nesting past the limit fails instead of recursing
    // further. The counter is shared with every nested read_records call.
    if (depth >= chain_depth_limit)
        return vek::unexpected(SuppressionError::depth_exceeded(chain_depth_limit));
    const DepthGuard guard(depth);
    std::vector<CheckcodeRecord> out;
    while (true) {
        const auto present = bits.read_1bit();
        if (!present) return vek::unexpected(SuppressionError::unexpected_end(0));
        // A 0 presence bit ends the chain, so an empty chain is a single 0 bit.
        if (!*present) return out;
        auto type = read_masked_byte(0x0F);
        if (!type) return vek::unexpected(std::move(type).error());
        CheckcodeRecord record;
        record.rec_type = *type;
        auto goes_on = read_record_rest(record, with_index_offsets);
        if (!goes_on) return vek::unexpected(std::move(goes_on).error());
        out.push_back(std::move(record));
        // A single-record read stops after one record without reading a closing bit. A false from
        // read_record_rest, which marks the projectile-ending cloud, also stops at once.
        if (!*goes_on || !as_chain) return out;
    }
}

SuppressionResult<bool> CheckcodeDecoder::read_record_rest(CheckcodeRecord& record, bool with_index_offsets) {
    const std::uint8_t t = record.rec_type;
    // Creatures never carry an index offset, even in a chain coded with offsets.
    if (with_index_offsets && t != creature_type) {
        auto offset = read_masked_byte(0x03);
        if (!offset) return vek::unexpected(std::move(offset).error());
        record.index_offset = *offset;
    }
    // Inside a missile's projectile chain a cloud always ends the chain, so it gets no body.
    if (t == cloud_type && in_projectile) {
        // The cloud that ends a projectile chain: 0xFF80 plus 7 bits, no body.
        auto value = read_masked_byte(0x7F);
        if (!value) return vek::unexpected(std::move(value).error());
        record.termination_value = static_cast<std::uint16_t>(termination_base + *value);
        return false;
    }
    if (has_no_records(t)) return true;

    const auto body = [&](MaskView mask) -> SuppressionResult<void> {
        auto data = read_body(mask, record_size(t));
        if (!data) return vek::unexpected(std::move(data).error());
        record.data = std::move(*data);
        return {};
    };
    const auto nested = [&](bool offsets, bool chain) -> SuppressionResult<void> {
        auto subs = read_records(offsets, chain);
        if (!subs) return vek::unexpected(std::move(subs).error());
        record.sub_records = std::move(*subs);
        return {};
    };

    switch (t) {
    case creature_type: {
        auto species = read_masked_byte(0x7F);
        if (!species) return vek::unexpected(std::move(species).error());
        record.ai_spec_flags = *species;
        // The species bit picks the creature mask and also whether the possessions chain carries
        // index offsets.
        const bool b = species_bit(*species);
        if (auto r = body(masks().creature(b)); !r) return vek::unexpected(std::move(r).error());
        const bool was = in_possessions;
        // Saved and restored so that only records nested under this creature read with the
        // possession masks.
        in_possessions = true;
        if (auto r = nested(b, true); !r) return vek::unexpected(std::move(r).error());
        in_possessions = was;
        return true;
    }
    case chest_type: {
        auto cls = read_masked_byte(0x03);
        if (!cls) return vek::unexpected(std::move(cls).error());
        record.chest_class = *cls;
        // An odd class codes a body and one extra bit and has no contents; an even class codes a
        // contents chain.
        const bool odd = (*cls & 1u) != 0;
        if (auto r = body(masks().chest(odd)); !r) return vek::unexpected(std::move(r).error());
        if (odd) {
            const auto extra = bits.read_1bit();
            if (!extra) return vek::unexpected(SuppressionError::unexpected_end(0));
            record.chest_extra_flag = *extra;
            if (*extra) pending_postfix.push_back({chest_type, 0});
            return true;
        }
        const bool was = moneybox_context;
        // Whether this chest is a moneybox decides the misc mask of its contents, and the outer
        // value returns afterwards.
        moneybox_context = is_moneybox(record.data);
        if (auto r = nested(false, true); !r) return vek::unexpected(std::move(r).error());
        moneybox_context = was;
        return true;
    }
    case misc_type:
        if (auto r = body(masks().misc(moneybox_context)); !r) return vek::unexpected(std::move(r).error());
        return true;
    case missile_type:
        // Inside possessions a missile codes only its body and queues a pending entry. Elsewhere
        // it is followed by a single-record projectile chain.
        if (auto r = body(masks().missile(in_possessions)); !r) return vek::unexpected(std::move(r).error());
        if (in_possessions) {
            pending_postfix.push_back({missile_type, 0});
            return true;
        }
        // Makes a cloud in the projectile chain read as its terminator instead of a full cloud.
        in_projectile = true;
        if (auto r = nested(false, false); !r) return vek::unexpected(std::move(r).error());
        in_projectile = false;
        return true;
    case cloud_type: {
        if (auto r = body(masks().table(cloud_type)); !r) return vek::unexpected(std::move(r).error());
        // Outside a projectile chain, a cloud's body is followed by one bit telling whether a
        // 10-bit value follows.
        const auto extra = bits.read_1bit();
        if (!extra) return vek::unexpected(SuppressionError::unexpected_end(0));
        if (*extra) {
            auto value = read_ten_bit_value(bits, big_endian);
            if (!value) return vek::unexpected(std::move(value).error());
            record.cloud_index = *value;
        }
        return true;
    }
    default:
        if (auto r = body(masks().table(t)); !r) return vek::unexpected(std::move(r).error());
        return true;
    }
}

// ---- encoder ------------------------------------------------------------------

SuppressionResult<void> CheckcodeEncoder::write_chain(const CheckcodeChain& chain, bool with_index_offsets,
                                                      bool as_chain) {
    auto r = write_records(chain.records, with_index_offsets, as_chain);
    // Errors gain a "records" prefix to their field path.
    if (!r) return vek::unexpected(std::move(r).error().within("records"));
    return {};
}

SuppressionResult<void> CheckcodeEncoder::write_slot(const CheckcodeRecord* record) {
    if (depth >= chain_depth_limit)
        return vek::unexpected(SuppressionError::depth_exceeded(chain_depth_limit));
    const DepthGuard guard(depth);
    // An empty slot is a single 0 bit. A filled slot is one record with no index offset and no
    // closing bit, as a single-record read expects.
    if (record == nullptr) {
        bits.write_1bit(false);
        return {};
    }
    auto ends = write_record(*record, false);
    if (!ends) return vek::unexpected(std::move(ends).error());
    return {};
}

SuppressionResult<void> CheckcodeEncoder::write_nested(std::span<const CheckcodeRecord> records,
                                                       bool with_index_offsets, bool as_chain) {
    auto r = write_records(records, with_index_offsets, as_chain);
    // Errors gain a "sub_records" prefix, so a nested failure reads as a path down the chain.
    if (!r) return vek::unexpected(std::move(r).error().within("sub_records"));
    return {};
}

SuppressionResult<void> CheckcodeEncoder::write_records(std::span<const CheckcodeRecord> records,
                                                        bool with_index_offsets, bool as_chain) {
    if (depth >= chain_depth_limit)
        return vek::unexpected(SuppressionError::depth_exceeded(chain_depth_limit));
    const DepthGuard guard(depth);
    // Matches the decoder, which reads a lone 0 bit as an empty chain.
    if (records.empty()) {
        bits.write_1bit(false);
        return {};
    }
    // The single-record form has no closing bit, so a second record could never be read back.
    if (!as_chain && records.size() > 1) {
        return vek::unexpected(SuppressionError::unencodable(
            "", fmt::format("{} records where a single-record chain holds at most one", records.size())));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto ends = write_record(records[i], with_index_offsets);
        if (!ends) return vek::unexpected(std::move(ends).error().within(fmt::format("[{}]", i)));
        // write_record returns true only for the cloud that ends a projectile chain. That cloud
        // must be last, and nothing, not even a closing bit, is written after it.
        if (*ends) {
            if (i + 1 == records.size()) return {};
            return vek::unexpected(SuppressionError::unencodable(
                fmt::format("[{}]", i + 1), "a record behind the cloud that ends a projectile chain is "
                                            "never read"));
        }
    }
    // Only a chain gets the closing 0 bit; a single-record list ends with its record.
    if (as_chain) bits.write_1bit(false);
    return {};
}

SuppressionResult<void> CheckcodeEncoder::write_body(const CheckcodeRecord& record, MaskView mask) {
    return bits.encode_record(record.data, mask, mask.size(), 1);
}

SuppressionResult<bool> CheckcodeEncoder::write_record(const CheckcodeRecord& record,
                                                       bool with_index_offsets) {
    const std::uint8_t t = record.rec_type;
    // The type nibble holds 0 to 15.
    if (t > 15) return vek::unexpected(too_wide("rec_type", t, 4));
    bits.write_1bit(true);
    bits.write_nbits(t, 4);

    // An index offset is required exactly where the decoder reads one; everywhere else it must be
    // absent.
    if (with_index_offsets && t != creature_type) {
        if (!record.index_offset) return vek::unexpected(SuppressionError::missing_field("index_offset"));
        if (*record.index_offset > 3)
            return vek::unexpected(too_wide("index_offset", *record.index_offset, 2));
        bits.write_nbits(*record.index_offset, 2);
    } else if (auto e = check_absent("index_offset", record.index_offset, false)) {
        return vek::unexpected(std::move(*e));
    }

    Coded coded;
    if (t == cloud_type && in_projectile) {
        if (!record.termination_value)
            return vek::unexpected(SuppressionError::missing_field("termination_value"));
        const std::uint16_t value = *record.termination_value;
        // Only the low 7 bits are coded, so 0xFF85 writes 5 and reads back as 0xFF85. Anything
        // below 0xFF80 could not return.
        if (value < termination_base) {
            return vek::unexpected(SuppressionError::unencodable(
                "termination_value",
                fmt::format("{:#06x} is below {:#06x}, the least value its 7 coded bits carry", value,
                            termination_base)));
        }
        coded.body = false;
        coded.termination_value = true;
        if (auto e = first_uncoded(record, coded)) return vek::unexpected(std::move(*e));
        bits.write_nbits(static_cast<std::uint16_t>(value & 0x7Fu), 7);
        return true;
    }
    if (has_no_records(t)) {
        coded.body = false;
        if (auto e = first_uncoded(record, coded)) return vek::unexpected(std::move(*e));
        // Unlike the decoder's result, false here means the chain goes on.
        return false;
    }

    const std::size_t size = record_size(t);
    // The body must be exactly the type's record size, neither shorter nor longer.
    if (record.data.size() < size)
        return vek::unexpected(SuppressionError::source_too_short(size, record.data.size()));
    if (record.data.size() > size) {
        return vek::unexpected(SuppressionError::unencodable(
            "data", fmt::format("{} bytes where a record of type {} holds {}; the rest would be lost",
                                record.data.size(), t, size)));
    }

    switch (t) {
    case creature_type: {
        if (!record.ai_spec_flags) return vek::unexpected(SuppressionError::missing_field("ai_spec_flags"));
        const std::uint8_t species = *record.ai_spec_flags;
        // Only 7 species bits are coded, so values above 0x7F are refused.
        if (species > 0x7F) return vek::unexpected(too_wide("ai_spec_flags", species, 7));
        coded.ai_spec_flags = true;
        coded.sub_records = true;
        if (auto e = first_uncoded(record, coded)) return vek::unexpected(std::move(*e));
        // The same species bit the decoder computes picks the mask and the offset setting of the
        // possessions.
        const bool b = species_bit(species);
        bits.write_nbits(species, 7);
        if (auto r = write_body(record, masks().creature(b)); !r)
            return vek::unexpected(std::move(r).error());
        const bool was = in_possessions;
        in_possessions = true;
        if (auto r = write_nested(record.sub_records, b, true); !r)
            return vek::unexpected(std::move(r).error());
        in_possessions = was;
        return false;
    }
    case chest_type: {
        if (!record.chest_class) return vek::unexpected(SuppressionError::missing_field("chest_class"));
        const std::uint8_t cls = *record.chest_class;
        if (cls > 3) return vek::unexpected(too_wide("chest_class", cls, 2));
        const bool odd = (cls & 1u) != 0;
        // An odd class requires the extra flag; for an even class, first_uncoded refuses it and
        // allows contents instead.
        if (odd && !record.chest_extra_flag)
            return vek::unexpected(SuppressionError::missing_field("chest_extra_flag"));
        coded.chest_class = true;
        coded.chest_extra_flag = odd;
        coded.sub_records = !odd;
        if (auto e = first_uncoded(record, coded)) return vek::unexpected(std::move(*e));
        bits.write_nbits(cls, 2);
        if (auto r = write_body(record, masks().chest(odd)); !r) return vek::unexpected(std::move(r).error());
        if (odd) {
            bits.write_1bit(*record.chest_extra_flag);
            if (*record.chest_extra_flag) pending_postfix.push_back({chest_type, 0});
            return false;
        }
        const bool was = moneybox_context;
        // Computed from the record's own body, as the decoder does, so both sides pick the same
        // misc mask for the contents.
        moneybox_context = is_moneybox(record.data);
        if (auto r = write_nested(record.sub_records, false, true); !r)
            return vek::unexpected(std::move(r).error());
        moneybox_context = was;
        return false;
    }
    case missile_type: {
        // A missile among possessions has no projectile chain, so any sub_records there are
        // refused.
        coded.sub_records = !in_possessions;
        if (auto e = first_uncoded(record, coded)) return vek::unexpected(std::move(*e));
        if (auto r = write_body(record, masks().missile(in_possessions)); !r)
            return vek::unexpected(std::move(r).error());
        if (in_possessions) {
            pending_postfix.push_back({missile_type, 0});
            return false;
        }
        in_projectile = true;
        if (auto r = write_nested(record.sub_records, false, false); !r)
            return vek::unexpected(std::move(r).error());
        in_projectile = false;
        return false;
    }
    case cloud_type: {
        coded.cloud_index = true;
        if (auto e = first_uncoded(record, coded)) return vek::unexpected(std::move(*e));
        // The index must fit 10 bits. When it is absent only a 0 bit follows the body.
        if (record.cloud_index && *record.cloud_index > max_cloud_index)
            return vek::unexpected(too_wide("cloud_index", *record.cloud_index, 10));
        if (auto r = write_body(record, masks().table(cloud_type)); !r)
            return vek::unexpected(std::move(r).error());
        bits.write_1bit(record.cloud_index.has_value());
        if (record.cloud_index) write_ten_bit_value(bits, *record.cloud_index, big_endian);
        return false;
    }
    default: {
        if (auto e = first_uncoded(record, coded)) return vek::unexpected(std::move(*e));
        // A misc record takes the mask for the enclosing chest's moneybox state; other types use
        // their table mask.
        const MaskView mask = t == misc_type ? masks().misc(moneybox_context) : masks().table(t);
        if (auto r = write_body(record, mask); !r) return vek::unexpected(std::move(r).error());
        return false;
    }
    }
}

} // namespace vek_saves
