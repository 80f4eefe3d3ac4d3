// Writes the builder's dungeon files as the lossless export's corpus.
#include "seed_docs.h"

int main(int argc, char** argv) { return seed_docs::write_corpus(argc, argv, seed_docs::dungeon_files()); }
