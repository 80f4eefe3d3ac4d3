/*
 * Reads the BSS hunk's fixed fields as big-endian values at set offsets, and the jump table after
 * them. The payload has already been checked by Ftl::bss to hold at least min_size bytes.
 */
#include "ftl/bss.h"

#include "ftl/big_endian.h"
#include "ftl/ftl.h"

namespace vek_ftl {

using detail::load_be16;
using detail::load_be32;

std::uint32_t Bss::bss_and_jump_mem_size() const { return load_be32(payload_, 0); }
std::uint32_t Bss::data_area1_mem_size() const { return load_be32(payload_, 4); }
std::uint32_t Bss::jump_table_mem_size() const { return load_be32(payload_, 8); }
std::uint32_t Bss::above_a5_params_size() const { return load_be32(payload_, 12); }
std::uint32_t Bss::code_mem_size() const { return load_be32(payload_, 20); }
std::uint32_t Bss::data_file_size() const { return load_be32(payload_, 24); }
// Any nonzero 16-bit value counts as compressed.
bool Bss::code_compressed_flag() const { return load_be16(payload_, 30) != 0; }
std::uint16_t Bss::bss_checksum() const { return load_be16(payload_, 34); }
std::uint16_t Bss::code_checksum() const { return load_be16(payload_, 36); }
std::uint16_t Bss::data_checksum() const { return load_be16(payload_, 38); }

std::vector<std::uint32_t> Bss::jump_table() const {
    constexpr std::size_t entry = 4;
    std::vector<std::uint32_t> out;
    // This cannot underflow, since Ftl::bss rejects payloads under min_size; a 50-byte payload
    // gives two entries, at offsets 40 and 44, and bytes 48-49 are left out.
    out.reserve((payload_.size() - min_size) / entry);
    for (std::size_t off = min_size; off + entry <= payload_.size(); off += entry)
        out.push_back(load_be32(payload_, off));
    return out;
}

vek::Result<Bss, Error> Ftl::bss() const {
    const auto payload = hunk_by_type(bss_hunk_type);
    if (!payload) return vek::unexpected(Error::missing_hunk(bss_hunk_type));
    if (payload->size() < Bss::min_size)
        return vek::unexpected(Error::hunk_too_short(Bss::min_size, payload->size()));
    return Bss(*payload);
}

} // namespace vek_ftl
