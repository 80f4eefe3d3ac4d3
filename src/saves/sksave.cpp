/*
 * Splits a save file into its two headers, its raw sections, the remaining bit stream and a final
 * flush byte, and joins them back in the same order. parse derives every section length from the
 * dungeon header and the map table, and checks that the whole layout fits before copying anything.
 * to_bytes_with_stream recomputes the dungeon header's counts from the sections it holds.
 * section_mismatch compares the section sizes of a read-back file with those of the file written.
 */
#include "saves/sksave.h"

#include <fmt/format.h>

#include "dungeon/endian.h"
#include "dungeon/map.h"
#include "support/checked.h"

namespace vek_saves {

namespace {

using vek_dungeon::byte_order_from_big_endian;
using vek_dungeon::ByteOrder;

// A section that does not fit, reported at byte `pos` of the input.
vek::Unexpected<Error> fail_at(std::string message, std::uint64_t pos) {
    // Wraps the message as a record-reader assertion at pos, so layout failures share the error
    // type of failed field reads.
    return vek::unexpected(Error::record_parse(vek_binio::ReadError::assertion(std::move(message), pos)));
}

// Copies `length` bytes from `at` and moves `at` past them; the caller has
// checked that the whole layout fits.
std::vector<std::uint8_t> take(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t length) {
    const auto section = bytes.subspan(at, length);
    at += length;
    return {section.begin(), section.end()};
}

} // namespace

Result<SaveFile> SaveFile::parse(std::span<const std::uint8_t> bytes, bool big_endian) {
    const std::size_t len = bytes.size();
    if (len < min_size)
        return fail_at(fmt::format("sksave too short: need at least {} header bytes, got {}", min_size, len),
                       0);
    SaveFile out;
    out.big_endian = big_endian;
    auto header = SaveHeader::parse(bytes.first(SaveHeader::size), big_endian);
    if (!header) return vek::unexpected(std::move(header).error());
    out.header = *header;

    const ByteOrder order = byte_order_from_big_endian(big_endian);
    auto dungeon_header = vek_dungeon::FileHeader::parse(bytes.subspan(SaveHeader::size), order);
    if (!dungeon_header) {
        // A failure from the record reader is passed on unchanged. Any other dungeon-header error
        // is reported at byte 42, where that header starts.
        if (const auto* read = dungeon_header.error().record_error())
            return vek::unexpected(Error::record_parse(*read));
        return fail_at("FileHeader parse error: " + dungeon_header.error().message(), SaveHeader::size);
    }
    out.dungeon_header = *dungeon_header;
    const vek_dungeon::FileHeader& dh = out.dungeon_header;

    // The map table holds n_maps entries of Map::size bytes, read from headers_size. It is parsed
    // before the later sections because the object-link length depends on each map's width.
    const std::size_t table_len = vek_dungeon::Map::size * dh.n_maps;
    if (len < headers_size + table_len) {
        return fail_at(fmt::format("sksave truncated in map_table: need {} bytes, got {}", table_len,
                                   len - headers_size),
                       headers_size);
    }
    const auto table = bytes.subspan(headers_size, table_len);
    std::size_t columns = 0;
    for (std::size_t i = 0; i < dh.n_maps; ++i) {
        auto map = vek_dungeon::Map::parse(table.subspan(i * vek_dungeon::Map::size), order);
        if (!map) {
            return fail_at(fmt::format("map_table entry {} failed to parse: {}", i, map.error().message()),
                           i * vek_dungeon::Map::size);
        }
        // Each map column takes two bytes of object links. For example, maps 32 and 20 wide give
        // 52 columns and 104 bytes.
        columns += map->width();
    }

    // Every term is far below 2^32, so the sum cannot overflow; it is checked all the same.
    std::array<std::size_t, RawRecordArrays::category_count> array_lens{};
    std::size_t offset = headers_size + table_len;
    offset = vek::add_or_fail(offset, 2 * columns);
    offset = vek::add_or_fail(offset, std::size_t{2} * dh.obj_list_size);
    offset = vek::add_or_fail(offset, std::size_t{2} * dh.text_data_size);
    for (std::size_t c = 0; c < array_lens.size(); ++c) {
        // A category's array is its count times its record size, so a category whose record size
        // is 0 takes no bytes whatever its count.
        array_lens[c] = vek::mul_or_fail(record_size(c), std::size_t{dh.n_records[c]});
        offset = vek::add_or_fail(offset, array_lens[c]);
    }
    const std::size_t bitstream_offset = vek::add_or_fail(offset, std::size_t{dh.map_data_size});
    // Requiring bitstream_offset < len leaves at least one byte for the flush byte. With len 1000
    // and offset 999, the bit stream is empty and byte 999 is the flush byte.
    if (bitstream_offset >= len) {
        return fail_at(fmt::format("sksave truncated: bitstream_offset {} >= file_len {} (file too small for "
                                   "computed raw-section layout)",
                                   bitstream_offset, len),
                       bitstream_offset);
    }

    std::size_t at = headers_size;
    out.map_table = take(bytes, at, table_len);
    out.obj_link_arrays = take(bytes, at, 2 * columns);
    out.obj_list = take(bytes, at, std::size_t{2} * dh.obj_list_size);
    out.text_data = take(bytes, at, std::size_t{2} * dh.text_data_size);
    for (std::size_t c = 0; c < array_lens.size(); ++c)
        out.raw_record_arrays.arrays[c] = take(bytes, at, array_lens[c]);
    out.map_data = take(bytes, at, dh.map_data_size);
    // The bit stream is everything after map_data except the last byte.
    out.bitstream = take(bytes, at, len - 1 - at);
    out.flush_byte = bytes[len - 1];
    return out;
}

std::vector<std::uint8_t> SaveFile::to_bytes(bool big_endian_out) const {
    return to_bytes_with_stream(big_endian_out, bitstream, flush_byte);
}

std::vector<std::uint8_t> SaveFile::to_bytes_with_stream(bool big_endian_out,
                                                         std::span<const std::uint8_t> stream,
                                                         std::uint8_t flush) const {
    // The counts in this copy are rebuilt from the section sizes held, so changing a section's
    // length keeps the header in step. Every other header field is written as parsed.
    vek_dungeon::FileHeader dh = dungeon_header;
    dh.n_maps = static_cast<std::uint8_t>(map_table.size() / vek_dungeon::Map::size);
    dh.map_data_size = static_cast<std::uint16_t>(map_data.size());
    dh.text_data_size = static_cast<std::uint16_t>(text_data.size() / 2);
    dh.obj_list_size = static_cast<std::uint16_t>(obj_list.size() / 2);
    // total only sizes the reservation, and it counts every section plus the flush byte.
    std::size_t total = headers_size + map_table.size() + obj_link_arrays.size() + obj_list.size() +
                        text_data.size() + map_data.size() + stream.size() + 1;
    for (std::size_t c = 0; c < dh.n_records.size(); ++c) {
        const auto& array = raw_record_arrays.arrays[c];
        total += array.size();
        // A category with record size 0 keeps its parsed count, matching parse, which gives it no
        // bytes.
        if (record_size(c) != 0) dh.n_records[c] = static_cast<std::uint16_t>(array.size() / record_size(c));
    }

    std::vector<std::uint8_t> out = header.to_bytes(big_endian_out);
    out.reserve(total);
    // Only the two headers are re-encoded in big_endian_out. Every other section, the stream
    // included, is appended byte for byte as held, so a change of byte order does not convert
    // their contents.
    const auto dungeon_bytes = dh.to_bytes(byte_order_from_big_endian(big_endian_out));
    auto append = [&out](std::span<const std::uint8_t> section) {
        out.insert(out.end(), section.begin(), section.end());
    };
    append(dungeon_bytes);
    append(map_table);
    append(obj_link_arrays);
    append(obj_list);
    append(text_data);
    for (const auto& array : raw_record_arrays.arrays)
        append(array);
    append(map_data);
    append(stream);
    out.push_back(flush);
    return out;
}

// Returns the bit stream with the flush byte appended, the same bytes as the file's tail from
// bitstream_offset to the end.
std::vector<std::uint8_t> SaveFile::stored_stream() const {
    std::vector<std::uint8_t> stream;
    stream.reserve(bitstream.size() + 1);
    stream.assign(bitstream.begin(), bitstream.end());
    stream.push_back(flush_byte);
    return stream;
}

std::string SectionMismatch::text() const {
    return fmt::format("its {} reads back as {} bytes, not the {} written", name, read, written);
}

// Checks map_table, obj_link_arrays, obj_list, text_data and map_data, then each record array in
// category order, and returns the first whose size differs. The headers and the bit stream are not
// compared.
std::optional<SectionMismatch> section_mismatch(const SaveFile& read, const SaveFile& written) {
    const std::pair<const char*, std::pair<std::size_t, std::size_t>> sections[] = {
        {"map_table", {read.map_table.size(), written.map_table.size()}},
        {"obj_link_arrays", {read.obj_link_arrays.size(), written.obj_link_arrays.size()}},
        {"obj_list", {read.obj_list.size(), written.obj_list.size()}},
        {"text_data", {read.text_data.size(), written.text_data.size()}},
        {"map_data", {read.map_data.size(), written.map_data.size()}},
    };
    for (const auto& [name, sizes] : sections) {
        if (sizes.first != sizes.second) return SectionMismatch{name, name, sizes.first, sizes.second};
    }
    for (std::size_t c = 0; c < RawRecordArrays::category_count; ++c) {
        const std::size_t got = read.raw_record_arrays.arrays[c].size();
        const std::size_t want = written.raw_record_arrays.arrays[c].size();
        if (got != want) {
            return SectionMismatch{fmt::format("raw_record_arrays[{}]", c), fmt::format("record array {}", c),
                                   got, want};
        }
    }
    return std::nullopt;
}

} // namespace vek_saves
