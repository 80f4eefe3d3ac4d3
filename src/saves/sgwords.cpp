/*
 * Copies each dungeon FileHeader field into its fixed word slot and back, so the header can be
 * handled as a flat array of 22 words.
 */
#include "saves/sgwords.h"

namespace vek_saves {

namespace {

constexpr std::size_t counts_at = 6;

} // namespace

SgWords SgWords::from_file_header(const vek_dungeon::FileHeader& h) {
    SgWords out;
    out.words[0] = h.random_seed;
    out.words[1] = h.map_data_size;
    // For example, n_maps 5 with padding 0 gives 0x0005, and to_file_header splits the word back
    // at its low and high byte.
    out.words[2] = static_cast<std::uint16_t>(h.n_maps | (h.padding << 8));
    out.words[3] = h.text_data_size;
    out.words[4] = h.start_party_pos;
    out.words[5] = h.obj_list_size;
    // Record counts fill words 6 onward, one word per category.
    for (std::size_t c = 0; c < h.n_records.size(); ++c)
        out.words[counts_at + c] = h.n_records[c];
    return out;
}

vek_dungeon::FileHeader SgWords::to_file_header() const {
    vek_dungeon::FileHeader h;
    h.random_seed = words[0];
    h.map_data_size = words[1];
    h.n_maps = static_cast<std::uint8_t>(words[2] & 0xFF);
    h.padding = static_cast<std::uint8_t>(words[2] >> 8);
    h.text_data_size = words[3];
    h.start_party_pos = words[4];
    h.obj_list_size = words[5];
    for (std::size_t c = 0; c < h.n_records.size(); ++c)
        h.n_records[c] = words[counts_at + c];
    return h;
}

} // namespace vek_saves
