// vek_ftl::Error: the FTL component's error. One variant per failure, each
// with the values its message shows; the cause is always empty (a wrapped
// record-reader error is shown through its own text, not as a cause).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "support/binio/read_error.h"
#include "support/error.h"

namespace vek_ftl {

class Error final : public vek::Error {
public:
    enum class Kind {
        RecordParse,
        BadMagic,
        HunkOutOfRange,
        MissingHunk,
        HunkTooShort,
        NibbleStreamEnded,
        FrequencyIndexOutOfRange,
        DecompressedSizeMismatch,
        OddArea2Size,
        ZeroRunTruncated,
        ZeroRunTrailing,
    };

    static Error record_parse(vek_binio::ReadError inner);
    static Error bad_magic();
    static Error hunk_out_of_range(std::uint64_t index, std::uint64_t start, std::uint64_t end,
                                   std::uint64_t input_len);
    static Error missing_hunk(std::uint16_t hunk_type);
    static Error hunk_too_short(std::uint64_t needed, std::uint64_t present);
    static Error nibble_stream_ended();
    static Error frequency_index_out_of_range(std::uint64_t index);
    static Error decompressed_size_mismatch(std::uint64_t expected, std::uint64_t got);
    static Error odd_area2_size(std::uint64_t size);
    static Error zero_run_truncated();
    static Error zero_run_trailing(std::uint64_t consumed, std::uint64_t total);

    Kind kind() const { return kind_; }
    // The variant's values in the order its message shows them (unused ones 0).
    const std::array<std::uint64_t, 4>& values() const { return values_; }
    // The record reader's error of a RecordParse, else nullptr.
    const vek_binio::ReadError* record_error() const { return record_error_ ? &*record_error_ : nullptr; }

    std::string message() const override;

private:
    explicit Error(Kind kind, std::array<std::uint64_t, 4> values = {}) : kind_(kind), values_(values) {}

    Kind kind_;
    std::array<std::uint64_t, 4> values_;
    std::optional<vek_binio::ReadError> record_error_;
};

} // namespace vek_ftl
