// Writes lossless documents of the builder's dungeon files, as
// vek_dungeon_to_json makes them, as the rebuild's corpus.
#include "convert/convert.h"
#include "seed_docs.h"

int main(int argc, char** argv) {
    std::vector<seed_docs::Seed> documents;
    for (const auto& [name, bytes] : seed_docs::dungeon_files()) {
        const auto text = vek_convert::dungeon_to_json(bytes);
        if (!text) continue; // a file whose header detection reads in the other order
        documents.emplace_back(name + ".json", std::vector<std::uint8_t>(text->begin(), text->end()));
    }
    return seed_docs::write_corpus(argc, argv, documents);
}
