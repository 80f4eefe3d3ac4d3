// Writes lossless documents of the dungeon builder's sample files, in both
// byte orders, into the directory named by the first argument.
#include <cstdio>
#include <string>

#include "convert/convert.h"
#include "seed_docs.h"
#include "support/dungeon_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
        for (const auto order : {vek_fixtures::Order::Little, vek_fixtures::Order::Big}) {
            const auto text = vek_convert::dungeon_to_json(vek_fixtures::sample_dungeon(seed).build(order));
            if (!text) continue; // a sample whose header detection reads in the other order
            const std::string path = std::string(argv[1]) + "/doc_" + std::to_string(seed) +
                                     (order == vek_fixtures::Order::Big ? "_be.json" : "_le.json");
            if (!write_seed(path, text->data(), text->size())) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
