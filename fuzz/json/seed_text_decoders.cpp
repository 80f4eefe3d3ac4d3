// Writes seed inputs for fuzz_text_decoders: base64 texts and Shift_JIS,
// UTF-8 and UTF-16 byte strings.
#include "seed_files.h"

// The UTF-16 strings are built with explicit lengths, 8 and 6, since they contain zero bytes where
// the plain literal conversion would stop.
int main(int argc, char** argv) {
    return write_seed_files(argc, argv,
                            {
                                {"base64", "Zm9vYmFy"},
                                {"base64_padded", "Zm9vYg=="},
                                {"sjis", "\x82\xA0\x82\xA2 ABC \x81\x40\xB1\xF0\x40\xFC\x4B"},
                                {"utf8_bom", "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC"},
                                {"utf16le", std::string("\xFF\xFE"
                                                        "A\x00\x3D\xD8\x00\xDE",
                                                        8)},
                                {"utf16be", std::string("\xFE\xFF\x00"
                                                        "A\x30\x42",
                                                        6)},
                            });
}
