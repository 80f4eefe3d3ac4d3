// Writes builder saves with record streams, each led by the choices of a
// conversion to either release, with and without a height change, as the
// conversion's corpus.
#include "seed_saves.h"
#include "support/record_stream_builder.h"

int main(int argc, char** argv) {
    std::vector<seed_saves::Seed> seeds;
    for (const auto& [release, name] : seed_saves::releases) {
        for (std::uint32_t seed = 0; seed < 4; ++seed) {
            const auto file = seed_saves::fx::sample_stream_save(release, seed).save.build();
            for (std::uint8_t flags = 0; flags < 2; ++flags) {
                for (std::uint8_t height : {0, 9}) {
                    std::vector<std::uint8_t> input = {flags, height};
                    input.insert(input.end(), file.begin(), file.end());
                    seeds.emplace_back("to_" + std::string(flags ? "mac" : "dos") + "_h" +
                                           std::to_string(height) + "_" + std::to_string(seed) + "_" + name,
                                       input);
                }
            }
        }
    }
    return seed_saves::write_corpus(argc, argv, seeds);
}
