// vek_graphics::Error: the graphics archive's error. The reader of the
// archive header and of its ENT1 directory report every failure through it;
// a directory that ends inside a field carries the record reader's error. No
// variant has a cause.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/binio/read_error.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_graphics {

class Error final : public vek::Error {
public:
    enum class Kind {
        RecordParse,
        Truncated,
        Signature,
        Version,
        Ent1TooBig,
        SizeMismatch,
        Layout,
    };
    // One (letter, width) pair of the directory's type headers.
    using LayoutPair = std::pair<std::uint8_t, std::uint8_t>;

    static Error record_parse(vek_binio::ReadError error);
    static Error truncated(std::uint64_t needed, std::uint64_t available);
    // `first_two` is the file's first two bytes read little-endian.
    static Error signature(std::uint16_t first_two);
    static Error version(std::uint16_t version);
    static Error ent1_too_big(std::uint32_t declared, std::uint64_t available);
    static Error size_mismatch(std::uint64_t end, std::uint64_t file_len);
    static Error layout(std::vector<LayoutPair> pairs);

    Kind kind() const { return kind_; }
    // The variant's numbers in the order its message shows them (unused ones 0).
    const std::array<std::uint64_t, 2>& values() const { return values_; }
    // The record reader's error of a RecordParse, else nullptr.
    const vek_binio::ReadError* record_error() const { return record_error_ ? &*record_error_ : nullptr; }
    // The pairs of a Layout, else empty.
    const std::vector<LayoutPair>& layout_pairs() const { return layout_; }

    std::string message() const override;

private:
    explicit Error(Kind kind, std::array<std::uint64_t, 2> values = {}) : kind_(kind), values_(values) {}

    Kind kind_;
    std::array<std::uint64_t, 2> values_;
    std::optional<vek_binio::ReadError> record_error_;
    std::vector<LayoutPair> layout_;
};

template <class T> using Result = vek::Result<T, Error>;

} // namespace vek_graphics
