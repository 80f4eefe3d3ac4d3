// Shared by the seeders of the save targets: save files of the three
// releases made by the save builder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../seed_corpus.h"
#include "support/save_builder.h"

namespace seed_saves {

namespace fx = vek_fixtures;

using seed_corpus::Seed;

// The three releases and the names their seeds carry.
inline constexpr std::pair<fx::Release, const char*> releases[] = {
    {fx::Release::DosRetail, "dos"}, {fx::Release::MacRetail, "mac"}, {fx::Release::DosBeta, "beta"}};

inline std::vector<Seed> save_files() {
    std::vector<Seed> seeds;
    for (const auto& [release, name] : releases) {
        seeds.emplace_back(std::string("empty_") + name, fx::SaveBuilder::for_release(release).build());
        for (std::uint32_t seed = 0; seed < 6; ++seed)
            seeds.emplace_back("sample_" + std::to_string(seed) + "_" + name,
                               fx::sample_save(release, seed).build());
    }
    return seeds;
}

using seed_corpus::write_corpus;

} // namespace seed_saves
