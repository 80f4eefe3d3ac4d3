// Writes the dungeon builder's sample files, in both byte orders, into the
// directory named by the first argument.
#include <cstdio>
#include <string>

#include "support/dungeon_builder.h"

int main(int argc, char** argv) {
    // Anything other than exactly one argument prints the usage and exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    // Eight seeds in two byte orders give sixteen files, named like sample_3_be and sample_3_le.
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
        for (const auto order : {vek_fixtures::Order::Little, vek_fixtures::Order::Big}) {
            const auto bytes = vek_fixtures::sample_dungeon(seed).build(order);
            const std::string path = std::string(argv[1]) + "/sample_" + std::to_string(seed) +
                                     (order == vek_fixtures::Order::Big ? "_be" : "_le");
            std::FILE* f = std::fopen(path.c_str(), "wb");
            // A failed open or a short write stops the run with status 1, so no seed is skipped
            // without a message.
            if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::fclose(f);
        }
    }
    return 0;
}
