// Writes the save builder's files as the corpus of the save file target.
#include "seed_saves.h"

int main(int argc, char** argv) { return seed_saves::write_corpus(argc, argv, seed_saves::save_files()); }
