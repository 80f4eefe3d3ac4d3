// Reads the input as a save document and rebuilds the file, as
// vek_save_from_json does. A file that is written must read back as the
// document says: detected as its variant, with its headers, raw sections and
// gameplay sections, and the stored bits behind the head unchanged. Broken
// invariants are not caught here, so they surface as crashes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "convert/save_detect.h"
#include "saves/json/save_dump.h"
#include "support/utf8.h"

namespace {

using vek_saves::json::SaveDump;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool bit_at(const std::vector<std::uint8_t>& bytes, std::uint64_t bit) {
    return ((bytes[bit / 8] >> (7 - bit % 8)) & 1) != 0;
}

std::vector<std::uint8_t> stored_stream(const SaveDump& doc) {
    auto stream = vek_saves::json::dec(*doc.raw->bitstream).value();
    stream.push_back(doc.raw->flush_byte);
    return stream;
}

void check_read_back(const SaveDump& doc, const std::vector<std::uint8_t>& file) {
    auto detected = vek_convert::detect_save(file);
    check(detected.has_value());
    check(detected->variant == doc.variant);
    auto back = SaveDump::self_contained(detected->save, detected->variant);
    check(back.has_value());

    const auto header = doc.header.to_wire().value();
    check(back->header.to_wire().value() == header);
    const auto& want = doc.dungeon_state;
    const auto& got = back->dungeon_state;
    check(got.random_seed == want.random_seed && got.padding == want.padding &&
          got.start_party_pos == want.start_party_pos);
    for (std::size_t c = 11; c <= 13; ++c)
        check(got.n_records[c] == want.n_records[c]);

    const auto& raw = *doc.raw;
    const auto& raw_back = *back->raw;
    check(raw_back.obj_link_arrays == raw.obj_link_arrays && raw_back.obj_list == raw.obj_list &&
          raw_back.raw_record_arrays == raw.raw_record_arrays && raw_back.map_table == raw.map_table &&
          raw_back.text_data == raw.text_data && raw_back.map_data == raw.map_data);

    const bool big_endian = vek_saves::is_big_endian(doc.variant);
    const auto gameplay = doc.gameplay.to_wire(big_endian).value();
    check(back->gameplay.to_wire(big_endian).value() == gameplay);

    // The bits behind the head are the stored ones.
    const auto before = stored_stream(doc);
    const auto after = stored_stream(*back);
    check(before.size() == after.size());
    const auto head = vek_saves::GameplaySections::head_bits(header.is_beta(), gameplay.champions.size(),
                                                             gameplay.timers.size());
    for (std::uint64_t bit = head; bit < 8 * before.size(); ++bit)
        check(bit_at(before, bit) == bit_at(after, bit));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (!vek::utf8::is_valid(input)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = SaveDump::from_json(text);
    if (!doc) {
        (void)doc.error().message();
        return 0;
    }
    auto bytes = doc->reconstruct_self_contained();
    auto road = vek_convert::save_from_json(input);
    check(bytes.has_value() == road.has_value());
    if (!bytes) {
        check(bytes.error().message() == road.error().message());
        return 0;
    }
    check(*bytes == *road);
    check_read_back(*doc, *bytes);
    return 0;
}
