// AdLib-style FM instrument bank files: a 5404-byte file of 128 named
// two-operator instruments. The FM synthesizer takes one such bank for its
// melodic programs and one for its drums.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/opl/bank.h"
#include "music/error.h"

namespace vek_music {

struct BankFile {
    // A copy of the whole input, written back as read.
    std::vector<std::uint8_t> raw;
    // In file order, 128 of each.
    std::vector<std::string> names;
    std::vector<opl_audio::OplPatch> patches;

    // Reads the names and instrument records. Field values are masked to
    // their width, never rejected; the bank's own used-flags and indexes are
    // not read: instrument i is record i.
    static Result<BankFile> parse(std::span<const std::uint8_t> input);
    // The file exactly as read.
    std::vector<std::uint8_t> to_bytes() const { return raw; }
};

// The instrument set of two bank files: program i plays melodic instrument i,
// drum note i plays drum instrument i. The melodic bank's error comes first.
Result<opl_audio::OplBank> load_bank(std::span<const std::uint8_t> melodic,
                                     std::span<const std::uint8_t> drums);

} // namespace vek_music
