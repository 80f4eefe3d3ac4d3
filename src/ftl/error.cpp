/*
 * Builds each FTL error variant through a named factory that stores its kind and up to four
 * numbers in the fixed values array, and turns a variant back into text in message(). Each factory
 * stores its numbers in the order the message reads them, so message() indexes v[0] to v[3] by
 * position. A RecordParse instead keeps the record reader's error and returns that error's own
 * message.
 */
#include "ftl/error.h"

#include <fmt/format.h>

#include "support/internal_failure.h"

namespace vek_ftl {

// Only this factory fills record_error_, so message() can dereference it for RecordParse without
// checking.
Error Error::record_parse(vek_binio::ReadError inner) {
    Error e(Kind::RecordParse);
    e.record_error_.emplace(std::move(inner));
    return e;
}
Error Error::bad_magic() { return Error(Kind::BadMagic); }
Error Error::hunk_out_of_range(std::uint64_t index, std::uint64_t start, std::uint64_t end,
                               std::uint64_t input_len) {
    // The four values map in order onto the message "hunk {}: bytes {}..{} outside file of {}
    // bytes", for example index 2, start 100, end 140, length 120.
    return Error(Kind::HunkOutOfRange, {index, start, end, input_len});
}
Error Error::missing_hunk(std::uint16_t hunk_type) { return Error(Kind::MissingHunk, {hunk_type}); }
Error Error::hunk_too_short(std::uint64_t needed, std::uint64_t present) {
    return Error(Kind::HunkTooShort, {needed, present});
}
Error Error::nibble_stream_ended() { return Error(Kind::NibbleStreamEnded); }
Error Error::frequency_index_out_of_range(std::uint64_t index) {
    return Error(Kind::FrequencyIndexOutOfRange, {index});
}
Error Error::decompressed_size_mismatch(std::uint64_t expected, std::uint64_t got) {
    return Error(Kind::DecompressedSizeMismatch, {expected, got});
}
Error Error::odd_area2_size(std::uint64_t size) { return Error(Kind::OddArea2Size, {size}); }
Error Error::zero_run_truncated() { return Error(Kind::ZeroRunTruncated); }
Error Error::zero_run_trailing(std::uint64_t consumed, std::uint64_t total) {
    return Error(Kind::ZeroRunTrailing, {consumed, total});
}

std::string Error::message() const {
    const auto& v = values_;
    switch (kind_) {
    case Kind::RecordParse:
        return record_error_->message();
    case Kind::BadMagic:
        return "bad magic: not an FTL structure";
    case Kind::HunkOutOfRange:
        return fmt::format("hunk {}: bytes {}..{} outside file of {} bytes", v[0], v[1], v[2], v[3]);
    case Kind::MissingHunk:
        // The format spec prints the type as four hex digits, so type 0x11 reads "0x0011".
        return fmt::format("no hunk of type 0x{:04x} in module", v[0]);
    case Kind::HunkTooShort:
        return fmt::format("hunk payload too short: need {} bytes, have {}", v[0], v[1]);
    case Kind::NibbleStreamEnded:
        return "nibble stream ended early";
    case Kind::FrequencyIndexOutOfRange:
        return fmt::format("frequency-table index {} out of range", v[0]);
    case Kind::DecompressedSizeMismatch:
        return fmt::format("decompressed size mismatch: expected {}, got {}", v[0], v[1]);
    case Kind::OddArea2Size:
        return fmt::format("DATA hunk area 2 size {} is odd (reloc16 entries are 2 bytes each)", v[0]);
    case Kind::ZeroRunTruncated:
        return "zero-run stream ended inside a run marker";
    case Kind::ZeroRunTrailing:
        return fmt::format("zero-run stream has trailing bytes: consumed {} of {}", v[0], v[1]);
    }
    // Reached only when kind_ holds a value outside the enumerators, because every enumerator
    // returns inside the switch; it also keeps the function from ending without a return.
    vek::fail_internal("vek_ftl::Error: unknown kind");
}

} // namespace vek_ftl
