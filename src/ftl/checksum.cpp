/*
 * Computes the four checksums of an FTL structure and compares them with the stored ones.
 * verify_checksums always checks the header and hunk table, then looks up the BSS hunk, whose
 * fields hold the stored BSS, DATA and CODE checksums and the CODE length. Without a usable BSS
 * the other three checks stay n/a. DATA or CODE also stays n/a when its hunk is missing or the
 * CODE does not decode.
 */
#include "ftl/checksum.h"

#include <algorithm>

#include <fmt/format.h>

#include "ftl/big_endian.h"
#include "ftl/ftl.h"
#include "support/checked.h"

namespace vek_ftl {

namespace {

constexpr std::size_t header_weighted_from = 4;
constexpr std::size_t stored_bss_checksum_offset = 34;

} // namespace

ChecksumStatus ChecksumStatus::compare(std::uint16_t stored, std::uint16_t computed) {
    return stored == computed ? ChecksumStatus(Kind::Ok, stored, computed)
                              : ChecksumStatus(Kind::Fail, stored, computed);
}

std::string ChecksumStatus::to_string() const {
    switch (kind_) {
    case Kind::Ok:
        return "OK";
    case Kind::Fail:
        return fmt::format("FAIL (stored 0x{:04x}, computed 0x{:04x})", stored_, computed_);
    case Kind::NotApplicable:
        return "n/a";
    }
    // Reached only for a kind value outside the three enumerators.
    vek::fail_internal("ChecksumStatus: unknown kind");
}

bool ChecksumReport::all_valid() const {
    return header.is_ok() && bss.is_ok() && data.is_ok() && code.is_ok();
}

// Unsigned arithmetic wraps by definition; only the low 16 bits are kept.
std::uint16_t header_checksum(std::span<const std::uint8_t> whole, std::size_t n_hunks) {
    std::uint32_t sum = 0;
    const std::size_t header_end = std::min(whole.size(), CommonHeader::size);
    for (std::size_t off = header_weighted_from; off < header_end; ++off)
        sum += static_cast<std::uint32_t>(whole[off] * off);
    if (whole.size() > CommonHeader::size) {
        const std::size_t available = whole.size() - CommonHeader::size;
        const std::size_t table_len =
            std::min(vek::checked_mul(n_hunks, HunkHeader::encoded_size).value_or(available), available);
        const auto table = whole.subspan(CommonHeader::size, table_len);
        for (std::size_t pos = 0; pos < table.size(); ++pos)
            sum += static_cast<std::uint32_t>(table[pos] * (pos + 1));
    }
    return static_cast<std::uint16_t>(sum);
}

std::uint16_t byte_sum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

std::uint16_t checksum::bss_checksum(std::span<const std::uint8_t> payload) {
    vek::ensure(payload.size() >= stored_bss_checksum_offset + 2, "BSS checksum over fewer than 36 bytes");
    std::uint32_t sum = 0;
    // An odd last byte is not summed.
    for (std::size_t off = 0; off + 2 <= payload.size(); off += 2)
        sum += detail::load_be16(payload, off);
    // The stored word was added in the loop, so subtracting it leaves the sum of the other words;
    // unsigned wrapping keeps this right modulo 2^16.
    return static_cast<std::uint16_t>(sum - detail::load_be16(payload, stored_bss_checksum_offset));
}

ChecksumReport Ftl::verify_checksums() const {
    ChecksumReport report{
        ChecksumStatus::compare(header_.checksum, header_checksum(raw_, hunk_headers_.size())),
        ChecksumStatus::not_applicable(),
        ChecksumStatus::not_applicable(),
        ChecksumStatus::not_applicable(),
    };
    const auto bss_view = bss();
    // With no BSS, or a BSS under 40 bytes, only the header result is filled in.
    if (!bss_view) return report;
    report.bss =
        ChecksumStatus::compare(bss_view->bss_checksum(), checksum::bss_checksum(bss_view->payload()));
    // The DATA sum covers the payload as stored, whatever its size rules say.
    if (const auto data_payload = hunk_by_type(data_hunk_type))
        report.data = ChecksumStatus::compare(bss_view->data_checksum(), byte_sum(*data_payload));
    if (const auto code_view = code()) {
        // A CODE hunk that does not decode to code_mem_size bytes cannot be checked.
        if (const auto plain = code_view->decompress(bss_view->code_mem_size()))
            report.code = ChecksumStatus::compare(bss_view->code_checksum(), byte_sum(*plain));
    }
    return report;
}

} // namespace vek_ftl
