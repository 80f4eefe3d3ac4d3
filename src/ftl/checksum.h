// The four checksums of an FTL structure (header and hunk table, BSS, DATA,
// CODE) and their report. All sums wrap at 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vek_ftl {

// The result of one checksum test.
class ChecksumStatus {
public:
    enum class Kind { Ok, Fail, NotApplicable };

    // Ok when the values agree, else Fail carrying both.
    static ChecksumStatus compare(std::uint16_t stored, std::uint16_t computed);
    static ChecksumStatus not_applicable() { return ChecksumStatus(Kind::NotApplicable, 0, 0); }

    Kind kind() const { return kind_; }
    bool is_ok() const { return kind_ == Kind::Ok; }
    // Meaningful for Fail only.
    std::uint16_t stored() const { return stored_; }
    std::uint16_t computed() const { return computed_; }

    // "OK", "FAIL (stored 0x1234, computed 0x0000)" or "n/a".
    std::string to_string() const;

    friend bool operator==(const ChecksumStatus&, const ChecksumStatus&) = default;

private:
    ChecksumStatus(Kind kind, std::uint16_t stored, std::uint16_t computed)
        : kind_(kind), stored_(stored), computed_(computed) {}

    Kind kind_;
    std::uint16_t stored_;
    std::uint16_t computed_;
};

struct ChecksumReport {
    ChecksumStatus header;
    ChecksumStatus bss;
    ChecksumStatus data;
    ChecksumStatus code;

    // True only when all four are Ok; n/a counts as not valid.
    bool all_valid() const;
};

// Header bytes 4 to 19 weighted by their offset, plus the table bytes
// weighted by their position in the table counted from 1. The table is
// 12 × n_hunks bytes, cut to what the input holds.
std::uint16_t header_checksum(std::span<const std::uint8_t> whole, std::size_t n_hunks);

// The sum of all bytes, each unsigned.
std::uint16_t byte_sum(std::span<const std::uint8_t> bytes);

namespace checksum {
// The sum of the payload's whole big-endian words except the stored one at
// offset 34. The payload must hold at least 36 bytes.
std::uint16_t bss_checksum(std::span<const std::uint8_t> payload);
} // namespace checksum

} // namespace vek_ftl
