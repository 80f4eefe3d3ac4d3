/*
 * Parses an FTL container from a borrowed byte span and writes it back out. parse checks the two
 * magic bytes, reads the 20-byte common header big-endian, then n_hunks 12-byte table entries,
 * then cuts one payload view per entry, stopping at the first entry that reaches past the input.
 * The look-ups walk the table and payload lists side by side. to_bytes writes the header, the
 * table and then the payloads in table order, and writes_back_exactly compares that result with
 * the stored input.
 */
#include "ftl/ftl.h"

#include <algorithm>

#include "support/binio/reader.h"
#include "support/binio/to_bytes.h"
#include "support/checked.h"

namespace vek_ftl {

namespace {

// Two magic bytes, two checksum bytes and the ten signature bytes that start at offset 4: 4 + 10 =
// 14.
constexpr std::size_t sniff_length = 14;
// unknown_word 0x0002 and unknown_bytes 01 00 00 07 00 01 04 01.
constexpr std::array<std::uint8_t, 10> sniff_signature = {0x00, 0x02, 0x01, 0x00, 0x00,
                                                          0x07, 0x00, 0x01, 0x04, 0x01};

// Input shorter than the magic fails here rather than being read past its end.
bool has_magic(Bytes input) {
    return input.size() >= ftl_magic.size() && std::equal(ftl_magic.begin(), ftl_magic.end(), input.begin());
}

// The payload views of every entry, or the first entry that lies outside the input.
vek::Result<std::vector<Bytes>, Error> payload_views(Bytes input, const std::vector<HunkHeader>& headers) {
    std::vector<Bytes> payloads;
    payloads.reserve(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const auto& h = headers[i];
        // Two 32-bit values summed in 64 bits cannot wrap.
        const std::uint64_t end = std::uint64_t{h.file_off} + h.size;
        // An end equal to the input length is allowed. For example, offset 100 with size 20 passes
        // in a 120-byte input, and size 21 fails.
        if (end > input.size())
            return vek::unexpected(Error::hunk_out_of_range(i, h.file_off, end, input.size()));
        // A view into the input, not a copy; the bounds test above keeps subspan within range.
        payloads.push_back(input.subspan(h.file_off, h.size));
    }
    return payloads;
}

} // namespace

vek::Result<Ftl, Error> Ftl::parse(Bytes input) {
    if (!has_magic(input)) return vek::unexpected(Error::bad_magic());
    vek_binio::Reader reader(input);
    auto header = vek_binio::read_record<CommonHeader>(reader, vek_binio::Endian::Big);
    if (!header) return vek::unexpected(Error::record_parse(std::move(header).error()));
    // The whole table is read before any payload is tested.
    auto headers = vek_binio::read_array<HunkHeader>(reader, header->n_hunks, vek_binio::Endian::Big);
    if (!headers) return vek::unexpected(Error::record_parse(std::move(headers).error()));
    auto payloads = payload_views(input, *headers);
    if (!payloads) return vek::unexpected(std::move(payloads).error());
    // The input span is kept as raw_, so the caller's bytes must outlive the Ftl and every payload
    // view.
    return Ftl(*header, std::move(*headers), std::move(*payloads), input);
}

bool Ftl::sniff(Bytes input) {
    // The length test comes first, so comparing bytes 4 to 13 never reads past a short input.
    return input.size() >= sniff_length && has_magic(input) &&
           std::equal(sniff_signature.begin(), sniff_signature.end(), input.begin() + 4);
}

std::optional<Bytes> Ftl::hunk_by_type(std::uint16_t hunk_type) const {
    // parse gives both vectors the same length; taking the smaller keeps the index valid in both
    // regardless.
    const std::size_t n = std::min(hunk_headers_.size(), payloads_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The first match returns, so table order decides which entry of a repeated type is used.
        if (hunk_headers_[i].hunk_type == hunk_type) return payloads_[i];
    }
    return std::nullopt;
}

std::vector<Ftl::Hunk> Ftl::hunks() const {
    const std::size_t n = std::min(hunk_headers_.size(), payloads_.size());
    std::vector<Hunk> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({hunk_headers_[i], payloads_[i]});
    return out;
}

std::uint64_t Ftl::written_size() const {
    // At most 65535 payloads of at most 2^32 bytes each: no 64-bit overflow.
    std::uint64_t total = CommonHeader::size + HunkHeader::encoded_size * std::uint64_t{hunk_headers_.size()};
    for (const auto& p : payloads_)
        total = vek::add_or_fail<std::uint64_t>(total, p.size());
    return total;
}

std::vector<std::uint8_t> Ftl::to_bytes() const {
    // The header bytes come first; the reserve afterwards sizes the buffer for the whole written
    // form.
    std::vector<std::uint8_t> out = vek_binio::to_bytes(header_);
    out.reserve(vek::narrow_or_fail<std::size_t>(written_size()));
    for (const auto& h : hunk_headers_) {
        const auto entry = vek_binio::to_bytes(h);
        out.insert(out.end(), entry.begin(), entry.end());
    }
    for (const auto& p : payloads_)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool Ftl::writes_back_exactly() const {
    // A length that differs settles the answer without writing anything.
    if (written_size() != raw_.size()) return false;
    const auto written = to_bytes();
    // The four-iterator form of std::equal also requires equal lengths.
    return std::equal(written.begin(), written.end(), raw_.begin(), raw_.end());
}

} // namespace vek_ftl
