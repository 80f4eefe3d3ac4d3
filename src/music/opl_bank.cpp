/*
 * Reads AdLib-style bank files into names and OPL patches. BankFile::parse checks the length and
 * the "ANLIB-" or "AMLIB-" magic at byte 2 and keeps a copy of the input. It then reads 128 name
 * entries and 128 instrument records at fixed positions. read_patch maps each record's bytes onto
 * two operators through the two layouts, and load_bank builds one OplBank from a melodic file and
 * a drum file.
 */
#include "music/opl_bank.h"

#include <algorithm>

#include <fmt/format.h>

#include "music/parse.h"
#include "support/text/utf8_lossy.h"

namespace vek_music {

namespace {

constexpr std::size_t instrument_count = 128;
// The names end where the records begin (28 + 12 × 128 = 1564), and the records end at 1564 + 30 ×
// 128 = 5404. A file this long therefore holds every read.
constexpr std::size_t bank_size = 5404;
constexpr std::size_t names_offset = 28;
constexpr std::size_t name_entry_size = 12;
constexpr std::size_t name_bytes_offset = 3; // within a name entry
constexpr std::size_t name_max = 8;
constexpr std::size_t records_offset = 1564;
constexpr std::size_t record_size = 30;

// Byte positions of one operator's fields within an instrument record.
struct OperatorLayout {
    std::size_t key_scale_level, multiplier, attack, sustain_level, envelope_type, decay, release,
        output_level, amplitude_modulation, vibrato, key_scale_rate, waveform;
};
// Bytes 0, 1, 17 and 27 of a record belong to no field and are not read.
constexpr OperatorLayout modulator_layout = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 28};
constexpr OperatorLayout carrier_layout = {15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 29};
constexpr std::size_t feedback_at = 4;
constexpr std::size_t connection_at = 14;

opl_audio::OperatorPatch read_operator(std::span<const std::uint8_t> r, const OperatorLayout& at) {
    opl_audio::OperatorPatch p;
    // Any nonzero byte sets a flag.
    p.key_scale_rate = r[at.key_scale_rate] != 0;
    p.sustaining = r[at.envelope_type] != 0;
    p.tremolo = r[at.amplitude_modulation] != 0;
    p.vibrato = r[at.vibrato] != 0;
    // Each value is masked to its field width: an attack byte of 0x1F reads as 15.
    p.multiplier = r[at.multiplier] & 0x0F;
    p.total_level = r[at.output_level] & 0x3F;
    p.attack_rate = r[at.attack] & 0x0F;
    p.decay_rate = r[at.decay] & 0x0F;
    p.sustain_level = r[at.sustain_level] & 0x0F;
    p.release_rate = r[at.release] & 0x0F;
    p.waveform = r[at.waveform] & 3;
    p.key_scale_level = r[at.key_scale_level] & 3;
    return p;
}

opl_audio::OplPatch read_patch(std::span<const std::uint8_t> record) {
    opl_audio::OplPatch p;
    p.modulator = read_operator(record, modulator_layout);
    p.carrier = read_operator(record, carrier_layout);
    p.feedback = record[feedback_at] & 7;
    p.connection = record[connection_at] & 1;
    return p;
}

std::string read_name(std::span<const std::uint8_t> entry) {
    const auto field = entry.subspan(name_bytes_offset, name_max);
    // The name stops at the first zero byte. If there is none, all eight bytes are kept. Bytes
    // that are not valid UTF-8 are decoded lossily, not refused.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return vek::text::decode_utf8_lossy(field.first(static_cast<std::size_t>(end - field.begin())));
}

} // namespace

Result<BankFile> BankFile::parse(std::span<const std::uint8_t> input) {
    if (input.size() < bank_size)
        return vek::unexpected(Error::bank_invalid(fmt::format("bank too short: {} bytes", input.size())));
    if (!parse::has_magic(input, 2, "ANLIB-") && !parse::has_magic(input, 2, "AMLIB-"))
        return vek::unexpected(Error::bank_invalid("bad bank magic"));
    BankFile bank;
    bank.raw.assign(input.begin(), input.end());
    bank.names.reserve(instrument_count);
    bank.patches.reserve(instrument_count);
    for (std::size_t i = 0; i < instrument_count; ++i) {
        bank.names.push_back(read_name(input.subspan(names_offset + name_entry_size * i, name_entry_size)));
        bank.patches.push_back(read_patch(input.subspan(records_offset + record_size * i, record_size)));
    }
    return bank;
}

Result<opl_audio::OplBank> load_bank(std::span<const std::uint8_t> melodic,
                                     std::span<const std::uint8_t> drums) {
    auto melodic_file = BankFile::parse(melodic);
    if (!melodic_file) return vek::unexpected(std::move(melodic_file).error());
    auto drum_file = BankFile::parse(drums);
    if (!drum_file) return vek::unexpected(std::move(drum_file).error());
    opl_audio::OplBank bank;
    for (std::size_t i = 0; i < instrument_count; ++i) {
        bank.melodic[i] = melodic_file->patches[i];
        // Drum instrument i is keyed by drum note i, from 0 to 127.
        bank.insert_drum(static_cast<std::uint8_t>(i), drum_file->patches[i]);
    }
    return bank;
}

} // namespace vek_music
