// Writes seed inputs for fuzz_graphics_png: the class bytes of an image, then
// a builder-made archive.
#include <cstdio>

#include "seed_archives.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    for (const auto& seed : vek_fuzz_seeds::archive_seeds()) {
        const std::vector<std::uint8_t> key(seed.image.begin(), seed.image.end());
        if (!vek_fuzz_seeds::write_seed(argv[1], seed.name + ".dat", key, seed.bytes)) {
            std::fprintf(stderr, "cannot write seed %s\n", seed.name.c_str());
            return 1;
        }
    }
    return 0;
}
