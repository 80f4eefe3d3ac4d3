// Writes named seed inputs into the directory given as the seeder's argument.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Writes each seed as argv[1]/name in binary; returns 2 unless exactly one argument is given, and
// 1 at the first failed write, keeping files already written.
inline int write_seed_files(int argc, char** argv,
                            const std::vector<std::pair<std::string, std::string>>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        // The explicit size keeps embedded zero bytes.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
