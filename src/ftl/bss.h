// The BSS hunk (type 0x10): the memory sizes of the module's layout, the
// stored checksums of the BSS, CODE and DATA hunks, and the jump table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vek_ftl {

class Ftl;

class Bss {
public:
    // The fixed part before the jump table.
    static constexpr std::size_t min_size = 40;

    std::span<const std::uint8_t> payload() const { return payload_; }

    std::uint32_t bss_and_jump_mem_size() const;
    std::uint32_t data_area1_mem_size() const;
    std::uint32_t jump_table_mem_size() const;
    std::uint32_t above_a5_params_size() const;
    // The length of the CODE after decompression.
    std::uint32_t code_mem_size() const;
    std::uint32_t data_file_size() const;
    bool code_compressed_flag() const;
    std::uint16_t bss_checksum() const;
    std::uint16_t code_checksum() const;
    std::uint16_t data_checksum() const;
    // The whole 4-byte entries from offset 40 on, each read big-endian; 1 to 3
    // bytes after the last whole entry belong to none.
    std::vector<std::uint32_t> jump_table() const;

private:
    friend class Ftl;
    // Only Ftl::bss makes one, after checking the payload holds min_size bytes.
    explicit Bss(std::span<const std::uint8_t> payload) : payload_(payload) {}

    std::span<const std::uint8_t> payload_;
};

} // namespace vek_ftl
