/*
 * Tests whether a file's header reads plausibly in a given byte order and whether the input is as
 * long as that header claims. detect_byte_order tries little-endian, then big-endian.
 * detection_refusal goes through the header values one by one to say which of them rules an order
 * out.
 */
#include "dungeon/detect.h"

#include <fmt/format.h>

#include "dungeon/header.h"

namespace vek_dungeon {

bool header_fits(std::span<const std::uint8_t> bytes, ByteOrder order) {
    const auto header = FileHeader::parse(bytes, order);
    // A parse failure, an implausible header and a short file all give false alike.
    return header && header->is_plausible() && bytes.size() >= header->claimed_file_size();
}

std::optional<ByteOrder> detect_byte_order(std::span<const std::uint8_t> bytes) {
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        if (header_fits(bytes, order)) return order;
    }
    return std::nullopt;
}

std::optional<std::string> detection_refusal(std::span<const std::uint8_t> bytes, ByteOrder order) {
    const auto header = FileHeader::parse(bytes, order);
    if (!header) return fmt::format("the file is {} bytes, shorter than its header", bytes.size());
    if (header->n_maps < 1 || header->n_maps > FileHeader::max_maps)
        return fmt::format("header n_maps is {}, but a dungeon file is read only with 1 to {} maps",
                           header->n_maps, FileHeader::max_maps);
    // The limit applies to the sum of all the per-type counts, not to each count.
    if (header->total_records() > FileHeader::max_records)
        return fmt::format("header n_records add up to {}, but a dungeon file is read only with at most "
                           "{} records",
                           header->total_records(), FileHeader::max_records);
    // The claimed size comes from the three section sizes, which are reported raw so a reader can
    // see which one is too large.
    if (bytes.size() < header->claimed_file_size())
        return fmt::format(
            "header map_data_size {}, text_data_size {} and obj_list_size {} claim at least {} "
            "bytes, but the file is {} bytes",
            header->map_data_size, header->text_data_size, header->obj_list_size, header->claimed_file_size(),
            bytes.size());
    // A big-endian reading that fits is still refused when the little-endian reading fits too,
    // because detect_byte_order would return Little first for the same bytes.
    if (order == ByteOrder::Big && header_fits(bytes, ByteOrder::Little))
        return std::string("its header also reads as a plausible little-endian header, and little-endian is "
                           "tried first");
    return std::nullopt;
}

} // namespace vek_dungeon
