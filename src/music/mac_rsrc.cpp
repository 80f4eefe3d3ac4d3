/*
 * Finds a classic Mac resource fork inside an AppleDouble file, a MacBinary file or plain bytes,
 * and indexes its resources. Unwrapping only chooses a subspan; ResourceFork::parse then reads the
 * fork header to find the data area and the map, walks the type list and, for each type, its
 * reference list, and appends one ResourceEntry per reference with its payload and optional name
 * taken from the fork. Every offset is checked against the fork's length before it is read, and
 * lookups afterwards scan the entries in the order they were read.
 */
#include "music/mac_rsrc.h"

#include <algorithm>
#include <limits>

#include "music/parse.h"
#include "support/checked.h"

namespace vek_music {

namespace {

using parse::read_u16;
using parse::read_u32;
using Bytes = std::span<const std::uint8_t>;
using Unwrapped = std::pair<ForkWrapper, Bytes>;

// The version word AppleDouble files must carry at byte 4.
constexpr std::uint32_t apple_double_v2 = 0x00020000;
// Entry id that marks the resource fork in the AppleDouble entry table.
constexpr std::uint32_t apple_double_fork_id = 2;
// The entry table begins after the 24-byte header and the 2-byte entry count.
constexpr std::uint64_t apple_double_entries_at = 26;
constexpr std::uint64_t macbinary_header = 128;
constexpr std::uint16_t no_types = 0xFFFF;
constexpr std::uint16_t no_name = 0xFFFF;
// Each reference is 12 bytes: id, name offset, attributes with data offset, then 4 bytes that are
// not read.
constexpr std::uint64_t reference_size = 12;

Bytes sub(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
    return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

Result<Unwrapped> unwrap_apple_double(Bytes input) {
    const std::uint64_t len = input.size();
    if (len < apple_double_entries_at)
        return vek::unexpected(Error::out_of_range("apple_double_header", 0, len));
    const std::uint32_t version = read_u32(input, 4);
    if (version != apple_double_v2) return vek::unexpected(Error::apple_double_version(version));
    // Each entry takes 12 bytes, so the whole table is checked once before any entry is read.
    const std::uint16_t count = read_u16(input, 24);
    if (apple_double_entries_at + 12 * std::uint64_t{count} > len)
        return vek::unexpected(Error::out_of_range("apple_double_entries", apple_double_entries_at, len));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = apple_double_entries_at + 12 * i;
        // Entries are id, offset and length; only the first entry with the resource-fork id is
        // used.
        if (read_u32(input, at) != apple_double_fork_id) continue;
        const std::uint64_t offset = read_u32(input, at + 4);
        const std::uint64_t length = read_u32(input, at + 8);
        if (offset + length > len)
            return vek::unexpected(Error::out_of_range("apple_double_resource_fork", offset, len));
        return Unwrapped{ForkWrapper::AppleDouble, sub(input, offset, length)};
    }
    return vek::unexpected(Error::apple_double_no_fork());
}

// A heuristic on the 128-byte header: bytes 0 and 74 are zero, the name length at byte 1 is
// between 1 and 63, and the resource fork length at byte 87 is not zero.
bool looks_like_macbinary(Bytes input) {
    return input.size() >= macbinary_header && input[0] == 0 && input[74] == 0 && input[1] >= 1 &&
           input[1] <= 63 && read_u32(input, 87) != 0;
}

Result<Unwrapped> unwrap_macbinary(Bytes input) {
    const std::uint64_t len = input.size();
    const std::uint64_t data_len = read_u32(input, 83);
    const std::uint64_t fork_len = read_u32(input, 87);
    // The data fork is padded to a multiple of 128 bytes.
    const std::uint64_t fork_at = macbinary_header + (data_len + 127) / 128 * 128;
    // Example: a 200-byte data fork is padded to 256, so the resource fork starts at 128 + 256 =
    // 384.
    if (fork_at + fork_len > len) return vek::unexpected(Error::mac_binary_fork_size(fork_len, len));
    return Unwrapped{ForkWrapper::MacBinary, sub(input, fork_at, fork_len)};
}

// Where the parts of a fork begin; every position lies inside the fork.
struct ForkLayout {
    std::uint64_t data;
    std::uint64_t type_list;
    std::uint64_t name_list;
};

// Reads one reference of a type and appends its resource.
Result<void> read_reference(Bytes fork, const ForkLayout& at, std::uint64_t ref, const TypeCode& type,
                            std::vector<ResourceEntry>& out) {
    const std::uint64_t len = fork.size();
    ResourceEntry entry;
    entry.type_code = type;
    entry.id = static_cast<std::int16_t>(read_u16(fork, ref));
    const std::uint16_t name_offset = read_u16(fork, ref + 2);
    // The attributes byte, then the 24-bit data offset.
    const std::uint64_t d = at.data + (read_u32(fork, ref + 4) & 0xFFFFFF);
    if (d + 4 > len) return vek::unexpected(Error::out_of_range("resource_payload_length", d, len));
    // Each payload in the data area is preceded by its 4-byte length.
    const std::uint64_t payload_len = read_u32(fork, d);
    if (d + 4 + payload_len > len)
        return vek::unexpected(Error::out_of_range("resource_payload", d + 4, len));
    entry.payload = sub(fork, d + 4, payload_len);
    if (name_offset != no_name) {
        // A name is a length byte followed by that many bytes, found at the name list start plus
        // the reference's offset.
        const std::uint64_t n = at.name_list + name_offset;
        if (n >= len) return vek::unexpected(Error::out_of_range("name_length", n, len));
        const std::uint64_t name_len = fork[static_cast<std::size_t>(n)];
        if (n + 1 + name_len > len) return vek::unexpected(Error::out_of_range("name_bytes", n + 1, len));
        entry.name = sub(fork, n + 1, name_len);
    }
    out.push_back(entry);
    return {};
}

} // namespace

Result<std::pair<ForkWrapper, Bytes>> unwrap_resource_fork_tagged(Bytes input) {
    // Inputs shorter than four bytes cannot hold the AppleDouble magic and are passed through
    // unchanged.
    if (input.size() < 4) return Unwrapped{ForkWrapper::Raw, input};
    // The AppleDouble magic is tested before the MacBinary heuristic, and anything matching
    // neither is treated as a bare fork.
    if (read_u32(input, 0) == 0x00051607) return unwrap_apple_double(input);
    if (looks_like_macbinary(input)) return unwrap_macbinary(input);
    return Unwrapped{ForkWrapper::Raw, input};
}

Result<Bytes> unwrap_resource_fork(Bytes input) {
    auto tagged = unwrap_resource_fork_tagged(input);
    if (!tagged) return vek::unexpected(std::move(tagged).error());
    return tagged->second;
}

Result<ResourceFork> ResourceFork::parse(Bytes fork) {
    const std::uint64_t len = fork.size();
    if (len < 16) return vek::unexpected(Error::too_short(16, fork.size()));
    ForkLayout at{};
    at.data = read_u32(fork, 0);
    const std::uint64_t map = read_u32(fork, 4);
    if (at.data >= len) return vek::unexpected(Error::out_of_range("data_offset", at.data, len));
    // The map is read up to its type list and name list offsets at map + 24 and map + 26, so 30
    // bytes must fit.
    if (map + 30 > len) return vek::unexpected(Error::out_of_range("resource_map", map, len));
    at.type_list = map + read_u16(fork, map + 24);
    at.name_list = map + read_u16(fork, map + 26);
    const std::uint64_t tl = at.type_list;
    if (tl + 2 > len) return vek::unexpected(Error::out_of_range("type_list_count", tl, len));
    const std::uint16_t last_type = read_u16(fork, tl);
    // The word at the type list start is the type count minus one, or 0xFFFF for none; each type
    // takes 8 bytes after it, so one type needs 2 + 8 = 10 bytes.
    const std::uint64_t list_len = last_type == no_types ? 2 : 10 + 8 * std::uint64_t{last_type};
    if (tl + list_len > len) return vek::unexpected(Error::out_of_range("type_list", tl, len));

    ResourceFork out;
    // An empty type list gives a fork with no entries, not an error.
    if (last_type == no_types) return out;
    const std::uint64_t types = std::uint64_t{last_type} + 1;
    // Bound the whole reference count by the input before building the list.
    std::uint64_t references = 0;
    // Each type stores its reference count minus one at offset 4 of its 8-byte entry, so one is
    // added back.
    for (std::uint64_t i = 0; i < types; ++i)
        references += std::uint64_t{read_u16(fork, tl + 6 + 8 * i)} + 1;
    const std::uint64_t all_references =
        vek::checked_mul(references, reference_size).value_or(std::numeric_limits<std::uint64_t>::max());
    if (all_references > len)
        return vek::unexpected(Error::out_of_range("reference_list_entries", all_references, len));
    // Safe to reserve now: the references' total size has been bounded by the fork's length.
    out.entries_.reserve(static_cast<std::size_t>(references));

    for (std::uint64_t i = 0; i < types; ++i) {
        const std::uint64_t type_at = tl + 2 + 8 * i;
        TypeCode type{};
        std::copy_n(fork.begin() + static_cast<std::ptrdiff_t>(type_at), 4, type.begin());
        const std::uint64_t count = std::uint64_t{read_u16(fork, type_at + 4)} + 1;
        // The reference list offset counts from the type list's start, not the map's.
        const std::uint64_t rl = tl + read_u16(fork, type_at + 6);
        if (rl + reference_size * count > len)
            return vek::unexpected(Error::out_of_range("reference_list_entries", rl, len));
        for (std::uint64_t j = 0; j < count; ++j) {
            if (auto ok = read_reference(fork, at, rl + reference_size * j, type, out.entries_); !ok)
                return vek::unexpected(std::move(ok).error());
        }
    }
    return out;
}

Result<ResourceFork> ResourceFork::open(Bytes input) {
    auto fork = unwrap_resource_fork(input);
    if (!fork) return vek::unexpected(std::move(fork).error());
    return parse(*fork);
}

// A linear scan that returns the first entry with both the type and the id, or null when none
// matches.
const ResourceEntry* ResourceFork::find(const TypeCode& type_code, std::int16_t id) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const ResourceEntry& e) {
        return e.type_code == type_code && e.id == id;
    });
    return it == entries_.end() ? nullptr : &*it;
}

// Counts every entry of the type, duplicates of an id included.
std::size_t ResourceFork::count_of_type(const TypeCode& type_code) const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [&](const ResourceEntry& e) { return e.type_code == type_code; }));
}

} // namespace vek_music
