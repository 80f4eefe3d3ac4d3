// Writes dungeon files whose tiles lead to object chains of every category,
// and the builder's sample files, as the skproject target's corpus.
#include "seed_docs.h"

int main(int argc, char** argv) { return seed_docs::write_corpus(argc, argv, seed_docs::dungeon_files()); }
