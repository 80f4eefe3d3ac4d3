// The FTL container: a big-endian structure of hunks opened by a 20-byte
// common header and a table of 12-byte hunk headers, each naming its payload
// by file offset and size. Ftl borrows the input: payloads are views into it,
// and they may overlap each other, the header or the table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ftl/bss.h"
#include "ftl/checksum.h"
#include "ftl/code.h"
#include "ftl/data.h"
#include "ftl/error.h"
#include "support/binio/endian.h"
#include "support/result.h"

namespace vek_ftl {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint16_t bss_hunk_type = 0x10;
inline constexpr std::uint16_t data_hunk_type = 0x11;
inline constexpr std::uint16_t code_hunk_type = 0x12;

inline constexpr std::array<std::uint8_t, 2> ftl_magic = {0x61, 0x60};

// Bytes 0 to 19. Every field is carried unchanged from reading to writing.
struct CommonHeader {
    std::array<std::uint8_t, 2> magic = ftl_magic;
    std::uint16_t checksum = 0;
    std::uint16_t unknown_word = 0;
    std::array<std::uint8_t, 8> unknown_bytes{};
    std::uint16_t build_stamp = 0;
    std::uint16_t build_stamp_dup = 0;
    std::uint16_t n_hunks = 0;

    static constexpr std::size_t size = 20;
    static constexpr std::string_view record_name = "CommonHeader";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("magic", self.magic);
        visit("checksum", self.checksum);
        visit("unknown_word", self.unknown_word);
        visit("unknown_bytes", self.unknown_bytes);
        visit("build_stamp", self.build_stamp);
        visit("build_stamp_dup", self.build_stamp_dup);
        visit("n_hunks", self.n_hunks);
    }
};

// One hunk table entry.
struct HunkHeader {
    std::uint16_t hunk_type = 0;
    std::uint16_t unknown = 0;
    std::uint32_t file_off = 0;
    std::uint32_t size = 0;

    static constexpr std::size_t encoded_size = 12;
    static constexpr std::string_view record_name = "HunkHeader";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("hunk_type", self.hunk_type);
        visit("unknown", self.unknown);
        visit("file_off", self.file_off);
        visit("size", self.size);
    }
};

class Ftl {
public:
    struct Hunk {
        HunkHeader header;
        Bytes payload;
    };

    // Reads the header and the whole hunk table, then checks every payload
    // lies inside the input. Nothing is copied.
    static vek::Result<Ftl, Error> parse(Bytes input);
    // A quick test for the structure kind this component reads: the magic and
    // the fixed signature in bytes 4 to 13; the checksum is not examined.
    static bool sniff(Bytes input);

    const CommonHeader& header() const { return header_; }
    const std::vector<HunkHeader>& hunk_headers() const { return hunk_headers_; }
    const std::vector<Bytes>& payloads() const { return payloads_; }
    Bytes raw() const { return raw_; }

    // The payload of the first table entry of that type; later entries of the
    // same type are never reached.
    std::optional<Bytes> hunk_by_type(std::uint16_t hunk_type) const;
    // The pairs (hunk header, payload) in table order.
    std::vector<Hunk> hunks() const;

    // The header and table as held (n_hunks and checksum as stored), then
    // every payload in table order with nothing between.
    std::vector<std::uint8_t> to_bytes() const;
    // The length to_bytes() would have, computed without writing: payloads may
    // overlap, so the written form can be far larger than the input.
    std::uint64_t written_size() const;
    // True when to_bytes() would reproduce the input exactly.
    bool writes_back_exactly() const;

    // The first BSS hunk, which must hold at least 40 bytes.
    vek::Result<Bss, Error> bss() const;
    // The first CODE hunk, of any length.
    vek::Result<Code, Error> code() const;
    // The first DATA hunk, checked against its size rules.
    vek::Result<Data, Error> data() const;
    // The four checksums; problems are statuses, never errors.
    ChecksumReport verify_checksums() const;

private:
    Ftl(CommonHeader header, std::vector<HunkHeader> hunk_headers, std::vector<Bytes> payloads, Bytes raw)
        : header_(header), hunk_headers_(std::move(hunk_headers)), payloads_(std::move(payloads)), raw_(raw) {
    }

    CommonHeader header_;
    std::vector<HunkHeader> hunk_headers_;
    std::vector<Bytes> payloads_;
    Bytes raw_;
};

} // namespace vek_ftl
