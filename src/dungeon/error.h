// vek_dungeon::Error: the dungeon codec's one error type. A record that does
// not fit carries the record reader's error; a section of the file that runs
// past its end names where it would end and how long the file is. No variant
// has a cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "support/binio/read_error.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_dungeon {

class Error final : public vek::Error {
public:
    enum class Kind {
        RecordParse,
        ColumnsTruncated,
        ObjectListTruncated,
        TextTruncated,
        RecordsTruncated,
        MapBodyOverflow,
    };

    static Error record_parse(vek_binio::ReadError error);
    static Error columns_truncated(std::size_t end, std::size_t file_len);
    static Error object_list_truncated(std::size_t end, std::size_t file_len);
    static Error text_truncated(std::size_t end, std::size_t file_len);
    static Error records_truncated(std::size_t end, std::size_t file_len);
    static Error map_body_overflow(std::size_t map, std::size_t needed, std::uint16_t map_offset,
                                   std::size_t remaining);

    Kind kind() const { return kind_; }
    // The record reader's error of a RecordParse, else nullptr.
    const vek_binio::ReadError* record_error() const { return record_error_ ? &*record_error_ : nullptr; }
    // Where a truncated section would end, and the input's length.
    std::size_t end() const { return end_; }
    std::size_t file_len() const { return file_len_; }
    // The values of a MapBodyOverflow.
    std::size_t map() const { return map_; }
    std::size_t needed() const { return needed_; }
    std::uint16_t map_offset() const { return map_offset_; }
    std::size_t remaining() const { return remaining_; }

    std::string message() const override;

private:
    explicit Error(Kind kind) : kind_(kind) {}
    static Error truncated(Kind kind, std::size_t end, std::size_t file_len);

    Kind kind_;
    std::optional<vek_binio::ReadError> record_error_;
    std::size_t end_ = 0;
    std::size_t file_len_ = 0;
    std::size_t map_ = 0;
    std::size_t needed_ = 0;
    std::uint16_t map_offset_ = 0;
    std::size_t remaining_ = 0;
};

template <class T> using Result = vek::Result<T, Error>;

} // namespace vek_dungeon
