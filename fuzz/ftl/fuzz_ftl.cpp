// Parses the input as an FTL structure and runs every reading operation on
// it: checksums, the hunk views, both decoders and the writer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ftl/ftl.h"

namespace {

// Decoded lengths come from the input; beyond this the harness would only
// measure the allocator.
constexpr std::uint64_t max_decoded = std::uint64_t{1} << 24;

void exercise_views(const vek_ftl::Ftl& ftl) {
    if (auto bss = ftl.bss()) {
        (void)bss->jump_table();
        if (auto code = ftl.code(); code && bss->code_mem_size() <= max_decoded)
            (void)code->decompress(bss->code_mem_size());
        if (auto data = ftl.data()) {
            (void)data->reloc_offsets();
            if (bss->data_area1_mem_size() <= max_decoded)
                (void)data->decompress_area1(bss->data_area1_mem_size());
        }
    }
    if (auto code = ftl.code(); code && code->is_compressed())
        (void)vek_ftl::decompress_nibble_stream(code->payload());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    (void)vek_ftl::Ftl::sniff(input);
    auto ftl = vek_ftl::Ftl::parse(input);
    if (!ftl) {
        (void)ftl.error().message();
        return 0;
    }
    const auto report = ftl->verify_checksums();
    (void)report.all_valid();
    (void)report.code.to_string();
    exercise_views(*ftl);
    const bool exact = ftl->writes_back_exactly();
    if (ftl->written_size() <= max_decoded) {
        const auto written = ftl->to_bytes();
        if (exact != (written.size() == size && std::equal(written.begin(), written.end(), data)))
            __builtin_trap();
    }
    return 0;
}
