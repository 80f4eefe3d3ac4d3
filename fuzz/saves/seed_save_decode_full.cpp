// Writes builder saves with record streams, bare and behind an archive with
// the object-class masks they were written with, as the full decode's corpus.
#include "seed_saves.h"
#include "support/record_stream_builder.h"

int main(int argc, char** argv) {
    std::vector<seed_saves::Seed> seeds;
    for (const auto& [release, name] : seed_saves::releases) {
        for (std::uint32_t seed = 0; seed < 4; ++seed) {
            const auto sample = seed_saves::fx::sample_stream_save(release, seed);
            const auto file = sample.save.build();
            std::vector<std::uint8_t> bare = {0};
            bare.insert(bare.end(), file.begin(), file.end());
            seeds.emplace_back("bare_" + std::to_string(seed) + "_" + name, bare);
            const auto archive = seed_saves::fx::archive_for(sample.spec);
            std::vector<std::uint8_t> with = {1, static_cast<std::uint8_t>(archive.size() >> 8),
                                              static_cast<std::uint8_t>(archive.size() & 0xFF)};
            with.insert(with.end(), archive.begin(), archive.end());
            with.insert(with.end(), file.begin(), file.end());
            seeds.emplace_back("archive_" + std::to_string(seed) + "_" + name, with);
        }
    }
    return seed_saves::write_corpus(argc, argv, seeds);
}
