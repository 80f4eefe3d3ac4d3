/*
 * Reads and writes the 42-byte save header through the shared record reader and writer in either
 * byte order. detect_variant parses the same bytes twice, first little-endian and then big-endian,
 * and tests each result against the release markers.
 */
#include "saves/save_header.h"

#include <algorithm>

#include "support/binio/reader.h"
#include "support/binio/to_bytes.h"
#include "support/utf8.h"

namespace vek_saves {

namespace {

constexpr vek_binio::Endian endian_of(bool big_endian) {
    return big_endian ? vek_binio::Endian::Big : vek_binio::Endian::Little;
}

} // namespace

// The fields add up as 2 + 34 + 2 + 2 + 2 = 42 bytes, and this assert keeps the field list and the
// declared size in agreement.
static_assert(vek_binio::encoded_size<SaveHeader>() == SaveHeader::size);

Result<SaveHeader> SaveHeader::parse(std::span<const std::uint8_t> bytes, bool big_endian) {
    auto header = vek_binio::parse_record<SaveHeader>(bytes, endian_of(big_endian));
    if (!header) return vek::unexpected(Error::record_parse(std::move(header).error()));
    return std::move(*header);
}

std::vector<std::uint8_t> SaveHeader::to_bytes(bool big_endian) const {
    return vek_binio::to_bytes_with_endian(*this, endian_of(big_endian));
}

std::optional<std::string> SaveHeader::save_name() const {
    const auto nul = std::find(save_name_raw.begin(), save_name_raw.end(), std::uint8_t{0});
    // A name that fills all 34 bytes with no NUL is refused rather than cut. A leading NUL gives
    // an empty string.
    if (nul == save_name_raw.end()) return std::nullopt;
    const std::span<const std::uint8_t> name(save_name_raw.begin(), nul);
    if (!vek::utf8::is_valid(name)) return std::nullopt;
    return std::string(name.begin(), name.end());
}

std::optional<SaveVariant> detect_variant(std::span<const std::uint8_t> bytes) {
    if (const auto le = SaveHeader::parse(bytes, false)) {
        if (le->w_timer_flag == 1) return SaveVariant::DosRetail;
        if (le->is_beta()) return SaveVariant::DosBetaV09;
    }
    // The two orders cannot both pass the w_timer_flag test. Bytes 01 00 read as 1 little-endian
    // but 0x0100 big-endian, and 00 01 the reverse.
    if (const auto be = SaveHeader::parse(bytes, true)) {
        if (be->w_timer_flag == 1 && be->unknown_38 == 0) return SaveVariant::MacRetail;
    }
    return std::nullopt;
}

} // namespace vek_saves
