// Writes self-contained documents of the save builder's files, as
// vek_save_to_json makes them, as the rebuild's corpus.
#include "convert/convert.h"
#include "seed_saves.h"

int main(int argc, char** argv) {
    std::vector<seed_saves::Seed> documents;
    for (const auto& [name, bytes] : seed_saves::save_files()) {
        const auto text = vek_convert::save_to_json(bytes);
        if (!text) return 1;
        documents.emplace_back(name + ".json", std::vector<std::uint8_t>(text->begin(), text->end()));
    }
    return seed_saves::write_corpus(argc, argv, documents);
}
