/*
 * Builds the dungeon codec's errors and renders their messages. Each factory sets the kind and
 * only the fields that kind reports, and leaves the rest at zero. The four truncation kinds share
 * one helper that stores where the section would end and the input's length. message() switches on
 * the kind to choose which stored fields to print.
 */
#include "dungeon/error.h"

#include <fmt/format.h>

namespace vek_dungeon {

Error Error::record_parse(vek_binio::ReadError error) {
    Error e(Kind::RecordParse);
    // Only a RecordParse holds a reader error, and message() dereferences it only for that kind.
    e.record_error_.emplace(std::move(error));
    return e;
}

Error Error::truncated(Kind kind, std::size_t end, std::size_t file_len) {
    Error e(kind);
    e.end_ = end;
    e.file_len_ = file_len;
    return e;
}

Error Error::columns_truncated(std::size_t end, std::size_t file_len) {
    return truncated(Kind::ColumnsTruncated, end, file_len);
}

Error Error::object_list_truncated(std::size_t end, std::size_t file_len) {
    return truncated(Kind::ObjectListTruncated, end, file_len);
}

Error Error::text_truncated(std::size_t end, std::size_t file_len) {
    return truncated(Kind::TextTruncated, end, file_len);
}

Error Error::records_truncated(std::size_t end, std::size_t file_len) {
    return truncated(Kind::RecordsTruncated, end, file_len);
}

Error Error::map_body_overflow(std::size_t map, std::size_t needed, std::uint16_t map_offset,
                               std::size_t remaining) {
    Error e(Kind::MapBodyOverflow);
    e.map_ = map;
    e.needed_ = needed;
    e.map_offset_ = map_offset;
    e.remaining_ = remaining;
    return e;
}

std::string Error::message() const {
    switch (kind_) {
    case Kind::RecordParse:
        // Passes the record reader's message through unchanged, with no prefix.
        return record_error_->message();
    case Kind::ColumnsTruncated:
        return fmt::format("dungeon.dat truncated: columns array ends at {} but file is {} bytes", end_,
                           file_len_);
    case Kind::ObjectListTruncated:
        return fmt::format("dungeon.dat truncated: object list ends at {} but file is {} bytes", end_,
                           file_len_);
    case Kind::TextTruncated:
        return fmt::format("dungeon.dat truncated: text data section ends at {} but file is {} bytes", end_,
                           file_len_);
    case Kind::RecordsTruncated:
        return fmt::format("dungeon.dat truncated: per-type records block ends at {} but file is {} bytes",
                           end_, file_len_);
    case Kind::MapBodyOverflow:
        // For example, map 2 with needed 1200, map_offset 3000 and remaining 900 reads "map 2:
        // body needs 1200 bytes at map_offset=3000 but only 900 remain in the tile-data block".
        return fmt::format(
            "map {}: body needs {} bytes at map_offset={} but only {} remain in the tile-data block", map_,
            needed_, map_offset_, remaining_);
    }
    // Reached only when kind_ holds a value outside the enumeration, since every listed kind
    // returns above.
    vek::fail_internal("unknown vek_dungeon::Error kind");
}

} // namespace vek_dungeon
