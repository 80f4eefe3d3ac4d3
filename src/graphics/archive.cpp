/*
 * Parses a graphics archive header, places every payload by cumulative offsets and answers
 * directory look-ups by pairing ENT1 entries with payload views. parse derives the byte order from
 * the first two bytes and checks the version. It then reads the count N, the 32-bit size of
 * payload 0 and N − 1 16-bit sizes, and builds N + 1 offsets that must end exactly at the file
 * length. Payload 0 is parsed as the directory. Entries of inline types yield their data word
 * instead of a payload. to_bytes rebuilds the file from the stored fields.
 */
#include "graphics/archive.h"

#include "support/binio/reader.h"
#include "support/binio/writer.h"
#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_graphics {

namespace {

using vek_binio::Endian;

// Masked off the header word to leave the version.
constexpr std::uint16_t top_bit = 0x8000;

// The byte order and header word from the first two bytes: byte 1's top bit
// first, so a file whose two first bytes both have it is little-endian.
std::optional<std::pair<std::uint16_t, bool>> header_word_of(ByteView bytes) {
    // The caller must supply at least two bytes; parse checks for four first.
    const auto b0 = bytes[0];
    const auto b1 = bytes[1];
    // For example, bytes 05 80 give word 0x8005 little-endian, and bytes 80 04 give 0x8004
    // big-endian. The bool is true for big-endian.
    if ((b1 & 0x80) != 0) return std::pair{static_cast<std::uint16_t>(b1 << 8 | b0), false};
    if ((b0 & 0x80) != 0) return std::pair{static_cast<std::uint16_t>(b0 << 8 | b1), true};
    return std::nullopt;
}

// Reading a value the length checks have already shown to be there.
template <class T> T known(vek_binio::ReadResult<T> value) {
    // A failed read here is reported as an internal failure rather than as an input Error.
    if (!value) vek::fail_internal("archive header read past checked length");
    return *value;
}

} // namespace

std::optional<ByteView> Lookup::payload() const {
    if (const auto* p = std::get_if<Payload>(&value_)) return p->bytes;
    return std::nullopt;
}

std::optional<std::uint16_t> Lookup::inline_value() const {
    if (const auto* v = std::get_if<Inline>(&value_)) return v->value;
    return std::nullopt;
}

// sizes_ is never empty because parse rejects N = 0, so at(0) holds. entry_count_ narrows
// sizes_.size(), which is N and at most 65535.
Archive::Archive(Ent1 ent1, std::vector<std::uint32_t> sizes, std::vector<std::uint64_t> offsets,
                 ByteView data, std::uint16_t header_word, bool big_endian)
    : ent1_(std::move(ent1)), sizes_(std::move(sizes)), offsets_(std::move(offsets)), data_(data),
      ent1_size_(sizes_.at(0)), header_word_(header_word),
      entry_count_(static_cast<std::uint16_t>(sizes_.size())), big_endian_(big_endian) {}

Result<Archive> Archive::parse(ByteView bytes) {
    const std::uint64_t len = bytes.size();
    // Four bytes cover the two that header_word_of reads and the 16-bit count at offset 2.
    if (len < 4) return vek::unexpected(Error::truncated(4, len));
    const auto word = header_word_of(bytes);
    // The error shows the first two bytes as a little-endian word, whatever their order.
    if (!word) return vek::unexpected(Error::signature(static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0])));
    const auto [header_word, big_endian] = *word;
    // The low 15 bits; for example, 0x8005 gives version 5.
    const auto version = static_cast<std::uint16_t>(header_word & ~top_bit);
    if (version != 4 && version != 5) return vek::unexpected(Error::version(version));

    const Endian order = big_endian ? Endian::Big : Endian::Little;
    // Reading starts at offset 2, past the header word.
    vek_binio::Reader r(bytes, 2);
    const std::uint16_t n = known(r.u16(order));
    // N = 0 is reported as a size mismatch against 8 bytes.
    if (n == 0) return vek::unexpected(Error::size_mismatch(8, len));
    // Ensures the 32-bit size at offset 4 is present.
    if (len < 8) return vek::unexpected(Error::truncated(8, len));
    // 2 + 2 + 4 + 2 × (N − 1) = 2N + 6; for example, N = 3 puts payloads at 12.
    const std::uint64_t payloads_start = 2 * std::uint64_t{n} + 6;
    if (len < payloads_start) return vek::unexpected(Error::truncated(payloads_start, len));

    std::vector<std::uint32_t> sizes;
    sizes.reserve(n);
    sizes.push_back(known(r.u32(order)));
    // The N − 1 16-bit sizes end exactly at payloads_start, which the length check above covers.
    const auto rest = known(vek_binio::read_array<std::uint16_t>(r, n - 1u, order));
    sizes.insert(sizes.end(), rest.begin(), rest.end());
    // The subtraction cannot wrap because len ≥ payloads_start was checked.
    if (sizes[0] > len - payloads_start)
        return vek::unexpected(Error::ent1_too_big(sizes[0], len - payloads_start));

    // At most 2^32 + 65535 × 65535 past a start below 2^18: no 64-bit overflow.
    std::vector<std::uint64_t> offsets;
    offsets.reserve(std::size_t{n} + 1);
    // offsets[i + 1] = offsets[i] + sizes[i]. For example, N = 3 with sizes 10, 4, 6 gives 12, 22,
    // 26, 32, so the file must be exactly 32 bytes.
    offsets.push_back(payloads_start);
    for (const std::uint32_t size : sizes)
        offsets.push_back(vek::add_or_fail(offsets.back(), std::uint64_t{size}));
    // Bytes left over after the last payload, or missing from it, both fail here.
    if (offsets.back() != len) return vek::unexpected(Error::size_mismatch(offsets.back(), len));

    auto ent1 = Ent1::parse(bytes.subspan(static_cast<std::size_t>(payloads_start), sizes[0]));
    if (!ent1) return vek::unexpected(std::move(ent1).error());
    return Archive(std::move(*ent1), std::move(sizes), std::move(offsets), bytes, header_word, big_endian);
}

std::vector<std::uint8_t> Archive::to_bytes() const {
    const Endian order = big_endian_ ? Endian::Big : Endian::Little;
    std::vector<std::uint8_t> out;
    // The output has the input's length, since header and payloads are re-emitted in full.
    out.reserve(data_.size());
    vek_binio::Writer w(out);
    w.integer(header_word_, order);
    w.integer(entry_count_, order);
    w.integer(ent1_size_, order);
    for (std::size_t i = 1; i < sizes_.size(); ++i)
        w.integer(static_cast<std::uint16_t>(sizes_[i]), order);
    const auto start = static_cast<std::size_t>(offsets_.front());
    // Copies everything from the first payload to the file's end in one piece.
    w.bytes(data_.subspan(start, static_cast<std::size_t>(offsets_.back()) - start));
    return out;
}

std::optional<ByteView> Archive::entry(std::size_t i) const {
    if (i >= sizes_.size()) return std::nullopt;
    // The offsets were checked against the input by parse().
    return data_.subspan(static_cast<std::size_t>(offsets_[i]), sizes_[i]);
}

std::optional<Lookup> Archive::lookup(const GraphicFileEntry* e) const {
    if (e == nullptr) return std::nullopt;
    // An inline entry's data word is returned as its value and is never checked against N.
    if (ent1::is_inline_type(e->cls3)) return Lookup(Lookup::Inline{e->data});
    // Otherwise the data word is a payload index; an index of N or more gives nothing.
    const auto payload = entry(e->data);
    if (!payload) return std::nullopt;
    return Lookup(Lookup::Payload{*payload});
}

std::optional<Lookup> Archive::find(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                    std::uint8_t cls4) const {
    return lookup(ent1_.find(cls1, cls2, cls3, cls4));
}

std::optional<Lookup> Archive::find_in_language(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                                std::uint8_t cls4, Language language) const {
    return lookup(ent1_.find_in_language(cls1, cls2, cls3, cls4, language));
}

std::optional<std::uint16_t> Archive::payload_index(std::size_t position) const {
    const auto& entries = ent1_.entries();
    if (position >= entries.size() || ent1::is_inline_type(entries[position].cls3)) return std::nullopt;
    return entries[position].data;
}

std::optional<EntryKey> Archive::lookup_by_index(std::uint16_t index) const {
    for (const auto& e : ent1_.entries()) {
        // The first match in directory order wins.
        if (!ent1::is_inline_type(e.cls3) && e.data == index) return e.key();
    }
    return std::nullopt;
}

std::uint16_t Archive::feature_flags() const {
    const GraphicFileEntry* e = ent1_.find(0, 0, ent1::entry_type::inline_word, 0);
    // An archive without the entry has no feature bits set.
    return e != nullptr ? e->data : 0;
}

bool Archive::is_pc_family() const { return (feature_flags() & feature::pc_family) != 0; }

} // namespace vek_graphics
