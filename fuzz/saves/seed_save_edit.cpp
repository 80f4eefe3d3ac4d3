// Writes builder saves with record streams behind a few edits of every kind,
// as the editing target's corpus.
#include "seed_saves.h"
#include "support/record_stream_builder.h"

int main(int argc, char** argv) {
    std::vector<seed_saves::Seed> seeds;
    for (const auto& [release, name] : seed_saves::releases) {
        for (std::uint32_t seed = 0; seed < 4; ++seed) {
            const auto file = seed_saves::fx::sample_stream_save(release, seed).save.build();
            // Sixteen edits: each operation once, on tiles and slots drawn from the seed.
            std::vector<std::uint8_t> input = {16};
            for (std::uint8_t op = 0; op < 16; ++op) {
                const auto mix = static_cast<std::uint8_t>(op * 37 + seed * 11);
                input.insert(input.end(), {op, mix, static_cast<std::uint8_t>(mix >> 3),
                                           static_cast<std::uint8_t>(op + seed)});
            }
            input.insert(input.end(), file.begin(), file.end());
            seeds.emplace_back("edits_" + std::to_string(seed) + "_" + name, input);
        }
    }
    return seed_saves::write_corpus(argc, argv, seeds);
}
