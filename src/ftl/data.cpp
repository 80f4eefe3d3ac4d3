#include "ftl/data.h"

#include <algorithm>

#include "ftl/big_endian.h"
#include "ftl/ftl.h"

namespace vek_ftl {

namespace {

constexpr std::size_t run_marker_size = 4;

// What the coded bytes decode to when nothing stops them early: one pass over
// the markers, so that the output is reserved at the size the input can really
// produce, whatever length a caller expects.
std::uint64_t full_decoded_length(std::span<const std::uint8_t> coded) {
    std::uint64_t total = 0;
    std::size_t i = 0;
    while (i + 1 < coded.size()) {
        if ((coded[i] | coded[i + 1]) != 0) {
            total += 2;
            i += 2;
        } else if (coded.size() - i < run_marker_size) {
            break;
        } else {
            total += std::uint64_t{detail::load_be16(coded, i + 2)} + 2;
            i += run_marker_size;
        }
    }
    return total + (coded.size() - i == 1 ? 1 : 0);
}

} // namespace

vek::Result<Data, Error> Data::parse(std::span<const std::uint8_t> payload) {
    if (payload.size() < head_size) return vek::unexpected(Error::hunk_too_short(head_size, payload.size()));
    const std::uint32_t area1_len = detail::load_be32(payload, 2);
    const std::uint32_t area2_len = detail::load_be32(payload, 6);
    const std::uint64_t expected = std::uint64_t{head_size} + area1_len + area2_len;
    if (expected != payload.size())
        return vek::unexpected(Error::decompressed_size_mismatch(expected, payload.size()));
    if (area2_len % 2 != 0) return vek::unexpected(Error::odd_area2_size(area2_len));
    return Data(payload, area1_len, area2_len);
}

std::uint16_t Data::unknown() const { return detail::load_be16(payload_, 0); }

std::span<const std::uint8_t> Data::area1() const { return payload_.subspan(head_size, area1_len_); }

std::span<const std::uint8_t> Data::area2() const {
    return payload_.subspan(head_size + std::size_t{area1_len_}, area2_len_);
}

std::vector<std::uint16_t> Data::reloc_offsets() const {
    const auto area = area2();
    std::vector<std::uint16_t> out;
    out.reserve(area.size() / 2);
    for (std::size_t off = 0; off + 2 <= area.size(); off += 2)
        out.push_back(detail::load_be16(area, off));
    return out;
}

vek::Result<std::vector<std::uint8_t>, Error> Data::decompress_area1(std::uint64_t expected_len) const {
    return decompress_zero_run(area1(), expected_len);
}

vek::Result<std::vector<std::uint8_t>, Error> decompress_zero_run(std::span<const std::uint8_t> coded,
                                                                  std::uint64_t expected_len) {
    const std::size_t len = coded.size();
    // The output is a growable vector, not a buffer of the expected length: a
    // literal pair may leave it one byte longer than expected before that is
    // caught, and the expected length is the caller's word, never trusted for
    // the reservation beyond what the input produces.
    std::vector<std::uint8_t> out;
    out.reserve(vek::narrow_or_fail<std::size_t>(std::min(expected_len, full_decoded_length(coded))));
    std::size_t i = 0;
    while (true) {
        if (i + 1 >= len || out.size() >= expected_len) {
            if (i + 1 == len && out.size() < expected_len) {
                out.push_back(coded[i]);
                ++i;
            }
            if (out.size() != expected_len)
                return vek::unexpected(Error::decompressed_size_mismatch(expected_len, out.size()));
            if (i != len) return vek::unexpected(Error::zero_run_trailing(i, len));
            return out;
        }
        if (coded[i] != 0 || coded[i + 1] != 0) {
            out.push_back(coded[i]);
            out.push_back(coded[i + 1]);
            i += 2;
            continue;
        }
        if (len - i < run_marker_size) return vek::unexpected(Error::zero_run_truncated());
        const std::uint64_t run = std::uint64_t{detail::load_be16(coded, i + 2)} + 2;
        const std::uint64_t after = out.size() + run;
        if (after > expected_len)
            return vek::unexpected(Error::decompressed_size_mismatch(expected_len, after));
        out.insert(out.end(), static_cast<std::size_t>(run), 0);
        i += run_marker_size;
    }
}

vek::Result<Data, Error> Ftl::data() const {
    const auto payload = hunk_by_type(data_hunk_type);
    if (!payload) return vek::unexpected(Error::missing_hunk(data_hunk_type));
    return Data::parse(*payload);
}

} // namespace vek_ftl
