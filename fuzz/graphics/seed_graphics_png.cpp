// Writes seed inputs for fuzz_graphics_png: the class bytes of an image, then
// a builder-made archive.
#include "../seed_corpus.h"
#include "seed_archives.h"

int main(int argc, char** argv) {
    std::vector<seed_corpus::Seed> seeds;
    for (const auto& seed : vek_fuzz_seeds::archive_seeds()) {
        std::vector<std::uint8_t> bytes(seed.image.begin(), seed.image.end());
        bytes.insert(bytes.end(), seed.bytes.begin(), seed.bytes.end());
        seeds.emplace_back(seed.name + ".dat", std::move(bytes));
    }
    return seed_corpus::write_corpus(argc, argv, seeds);
}
