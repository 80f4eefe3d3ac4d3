/*
 * Builds and formats the graphics archive's errors. Each factory sets the kind and up to two
 * numbers in values_; RecordParse additionally holds the reader's error, and Layout the
 * directory's pairs. message switches on the kind, showing the numbers in values_ order.
 */
#include "graphics/error.h"

#include <fmt/format.h>

#include "support/text/quote.h"

namespace vek_graphics {

// This is the only place record_error_ is set, which is what lets message dereference it for
// RecordParse.
Error Error::record_parse(vek_binio::ReadError error) {
    Error e(Kind::RecordParse);
    e.record_error_.emplace(std::move(error));
    return e;
}

Error Error::truncated(std::uint64_t needed, std::uint64_t available) {
    return Error(Kind::Truncated, {needed, available});
}

// The second value stays 0 because this variant shows one number.
Error Error::signature(std::uint16_t first_two) { return Error(Kind::Signature, {first_two, 0}); }

Error Error::version(std::uint16_t version) { return Error(Kind::Version, {version, 0}); }

Error Error::ent1_too_big(std::uint32_t declared, std::uint64_t available) {
    return Error(Kind::Ent1TooBig, {declared, available});
}

Error Error::size_mismatch(std::uint64_t end, std::uint64_t file_len) {
    return Error(Kind::SizeMismatch, {end, file_len});
}

Error Error::layout(std::vector<LayoutPair> pairs) {
    Error e(Kind::Layout);
    e.layout_ = std::move(pairs);
    return e;
}

namespace {

// [(84, 1), (73, 2)]. The pairs come from the input, up to 65535 of them, so
// the list is bounded like any quoted input; a directory's usual seven or
// eight pairs are far below the cut.
std::string pair_list(const std::vector<Error::LayoutPair>& pairs) {
    // With no pairs this yields "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i != 0) out += ", ";
        out += fmt::format("({}, {})", pairs[i].first, pairs[i].second);
    }
    // Escapes the finished list, brackets included, as a single quoted input.
    return vek::text::escape_input(out + "]");
}

} // namespace

std::string Error::message() const {
    // Unused second values are 0, so unpacking both is harmless for every kind.
    const auto [a, b] = values_;
    switch (kind_) {
    case Kind::RecordParse:
        return record_error_->message();
    case Kind::Truncated:
        return fmt::format("input ended before {} bytes were available (got {})", a, b);
    case Kind::Signature:
        // A short value is zero-padded to four hex digits, for example 0x12 shows as 0x0012.
        return fmt::format("unrecognized graphics.dat signature: 0x{:04x}", a);
    case Kind::Version:
        return fmt::format(
            "unsupported graphics.dat version: {} (only formats 4 and 5 are currently supported)", a);
    case Kind::Ent1TooBig:
        return fmt::format("ENT1 declares {} bytes but only {} are available", a, b);
    case Kind::SizeMismatch:
        return fmt::format("entry sizes cumulative {} != file size {}", a, b);
    case Kind::Layout:
        return fmt::format("ENT1 field layout {} differs from the expected T1 I1 D1 S1 F1 G1 P2 (the "
                           "hardcoded 8-byte record shape)",
                           pair_list(layout_));
    }
    // Reached only if kind_ holds a value outside the enum.
    vek::fail_internal("unknown vek_graphics::Error kind");
}

} // namespace vek_graphics
