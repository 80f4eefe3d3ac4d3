// Writes seed inputs for fuzz_graphics: builder-made archives.
#include "../seed_corpus.h"
#include "seed_archives.h"

int main(int argc, char** argv) {
    std::vector<seed_corpus::Seed> seeds;
    for (auto& seed : vek_fuzz_seeds::archive_seeds())
        seeds.emplace_back(seed.name + ".dat", std::move(seed.bytes));
    return seed_corpus::write_corpus(argc, argv, seeds);
}
