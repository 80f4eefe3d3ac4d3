// Shared by the seeders of the save targets: save files of the three
// releases made by the save builder, and the writing of a corpus directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/save_builder.h"

namespace seed_saves {

namespace fx = vek_fixtures;

using Seed = std::pair<std::string, std::vector<std::uint8_t>>;

inline std::vector<Seed> save_files() {
    std::vector<Seed> seeds;
    const std::pair<fx::Release, const char*> releases[] = {
        {fx::Release::DosRetail, "dos"}, {fx::Release::MacRetail, "mac"}, {fx::Release::DosBeta, "beta"}};
    for (const auto& [release, name] : releases) {
        seeds.emplace_back(std::string("empty_") + name, fx::SaveBuilder::for_release(release).build());
        for (std::uint32_t seed = 0; seed < 6; ++seed)
            seeds.emplace_back("sample_" + std::to_string(seed) + "_" + name,
                               fx::sample_save(release, seed).build());
    }
    return seeds;
}

// Writes each seed into the directory named by the program's one argument.
inline int write_corpus(int argc, char** argv, const std::vector<Seed>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f != nullptr && std::fclose(f) != 0) return 1;
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace seed_saves
