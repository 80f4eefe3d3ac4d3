// Builds FTL structures from the format description: the 20-byte header, the
// 12-byte hunk table, BSS payloads with their sizes and stored checksums, DATA
// payloads with a zero-run encoder and relocations, CODE payloads compressed
// with a nibble-stream encoder, and all four checksums computed here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "support/big_endian_bytes.h"

namespace vek_fixtures::ftl {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t bss_type = 0x10;
inline constexpr std::uint16_t data_type = 0x11;
inline constexpr std::uint16_t code_type = 0x12;

using vek_fixtures::put_be16;
using vek_fixtures::put_be32;

struct HeaderFields {
    // The signature that the quick test looks for.
    std::uint16_t unknown_word = 0x0002;
    std::array<std::uint8_t, 8> unknown_bytes = {0x01, 0x00, 0x00, 0x07, 0x00, 0x01, 0x04, 0x01};
    std::uint16_t build_stamp = 0x2B67;
    std::uint16_t build_stamp_dup = 0x2B67;
    // Stored as given instead of the real count / the computed checksum.
    std::optional<std::uint16_t> n_hunks;
    std::optional<std::uint16_t> checksum;
};

// The 20 header bytes.
Bytes header_bytes(const HeaderFields& h, std::uint16_t n_hunks, std::uint16_t checksum);
// One 12-byte table entry.
Bytes table_entry(std::uint16_t type, std::uint16_t unknown, std::uint32_t file_off, std::uint32_t size);

struct HunkSpec {
    std::uint16_t type = 0;
    std::uint16_t unknown = 0;
    Bytes payload;
};

// Where the payloads go after the table.
struct Layout {
    // Table indices in file order; empty means table order.
    std::vector<std::size_t> file_order;
    // Filler bytes between consecutive payloads, and after the last one.
    std::size_t gap = 0;
    std::size_t trailing = 0;
};

// Header, table and payloads; the header checksum is computed over the result
// unless HeaderFields::checksum overrides it.
Bytes assemble(const HeaderFields& header, const std::vector<HunkSpec>& hunks, const Layout& layout = {});

// The header checksum of a whole file whose table has n_hunks entries.
std::uint16_t header_sum(std::span<const std::uint8_t> file, std::size_t n_hunks);
// The unsigned sum of all bytes, kept to 16 bits.
std::uint16_t sum_bytes(std::span<const std::uint8_t> bytes);

struct BssFields {
    std::uint32_t bss_and_jump_mem_size = 0;
    std::uint32_t data_area1_mem_size = 0;
    std::uint32_t jump_table_mem_size = 0;
    std::uint32_t above_a5_params_size = 0;
    std::uint32_t word_16 = 0;
    std::uint32_t code_mem_size = 0;
    std::uint32_t data_file_size = 0;
    std::uint16_t word_28 = 0;
    std::uint16_t code_compressed_flag = 0;
    std::uint16_t word_32 = 0;
    std::uint16_t code_checksum = 0;
    std::uint16_t data_checksum = 0;
    std::vector<std::uint32_t> jump_table;
    // Bytes after the jump table (0 to 3 make a partial entry).
    Bytes tail;
    // Stored as given instead of the sum of the other words.
    std::optional<std::uint16_t> bss_checksum;
};

Bytes bss_payload(const BssFields& b);

// Zero-run coding: runs of two or more zero bytes become 00 00 and a count.
Bytes zero_run_encode(std::span<const std::uint8_t> plain);
Bytes data_payload(std::uint16_t unknown, std::span<const std::uint8_t> area1,
                   std::span<const std::uint16_t> relocs);

using CodeTable = std::array<std::uint16_t, 1920>;
// "R#R#", N, the table and the stream bytes as given.
Bytes code_payload(std::uint32_t n_words, const CodeTable& table, std::span<const std::uint8_t> stream);
// Compresses an even-length code: the most frequent words go into the table,
// the others become literals. A smaller table_words leaves more literals.
Bytes nibble_compress(std::span<const std::uint8_t> plain, std::size_t table_words = 1920);

// A whole module: BSS, CODE and DATA hunks with every checksum right.
struct Module {
    HeaderFields header;
    BssFields bss;
    Bytes code;
    bool compress_code = true;
    std::size_t code_table_words = 1920;
    Bytes data;
    std::vector<std::uint16_t> relocs;
    std::uint16_t data_unknown = 0x0001;
};

// The hunks BSS, CODE, DATA with code_mem_size and the stored checksums filled in.
std::vector<HunkSpec> module_hunks(const Module& m);
Bytes build_module(const Module& m, const Layout& layout = {});
// A small module with some of everything, for tests and seeds.
Module sample_module();

} // namespace vek_fixtures::ftl
