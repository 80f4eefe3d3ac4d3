// Builds Macintosh resource forks from the format description: the 16-byte
// header, the data section at offset 256 (each resource a 32-bit length and
// its bytes), and the resource map behind it (a copy of the header, handle,
// file reference and attributes, the type and name list offsets, the type
// list, the 12-byte references of each type and the name list). Types are
// listed in the order of their first resource, references in the given
// order. Also wraps a fork as an AppleDouble or a MacBinary file. All values
// are big-endian. Nothing here uses the code under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/big_endian_bytes.h"

namespace vek_fixtures::resfork {

using Bytes = std::vector<std::uint8_t>;

struct Resource {
    std::string type; // four characters, e.g. "snd "
    std::int16_t id = 0;
    std::optional<Bytes> name;
    Bytes payload;
    // The reference's attributes byte (0x20 purgeable, 0x40 in the system heap, ...).
    std::uint8_t attributes = 0;
};

// A built fork with the absolute positions of its parts, for tests that
// damage one of them.
struct Fork {
    Bytes bytes;
    std::uint32_t data_offset = 0;
    std::uint32_t map_offset = 0;
    std::uint32_t type_list = 0;
    std::uint32_t name_list = 0;
    // Per type, in list order: where its references begin.
    std::vector<std::uint32_t> reference_lists;
    // Per resource, in the given order: where its length word is.
    std::vector<std::uint32_t> payloads;
};

Fork build_fork(const std::vector<Resource>& resources);

// An AppleDouble file: magic, version, 16 filler bytes, the entry count, the
// 12-byte entry descriptors, then each entry's data in order.
struct AppleDoubleEntry {
    std::uint32_t id = 0;
    Bytes data;
};
Bytes apple_double(const std::vector<AppleDoubleEntry>& entries, std::uint32_t version = 0x00020000);

// A MacBinary file: the 128-byte header, the data fork and the resource fork,
// each padded to a multiple of 128 bytes.
Bytes macbinary(const Bytes& fork, const Bytes& data_fork = {}, const std::string& file_name = "Music");

} // namespace vek_fixtures::resfork
