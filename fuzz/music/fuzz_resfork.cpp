// Unwraps and reads the input as a resource fork, then looks every resource
// up again and reads the 'snd ' ones as sounds.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

#include "music/mac_rsrc.h"
#include "music/snd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    (void)vek_music::unwrap_resource_fork_tagged(input);
    auto fork = vek_music::ResourceFork::open(input);
    if (!fork) {
        (void)fork.error().message();
        return 0;
    }
    const vek_music::TypeCode snd_type = {'s', 'n', 'd', ' '};
    unsigned sum = 0;
    for (const auto& e : fork->entries()) {
        const auto* found = fork->find(e.type_code, e.id);
        if (found == nullptr || found->type_code != e.type_code || found->id != e.id) __builtin_trap();
        if (fork->count_of_type(e.type_code) == 0) __builtin_trap();
        sum = std::accumulate(e.payload.begin(), e.payload.end(), sum);
        if (e.name) sum = std::accumulate(e.name->begin(), e.name->end(), sum);
        if (e.type_code == snd_type) (void)vek_music::Snd::parse(e.payload);
    }
    // Keeps the reads of every byte.
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
