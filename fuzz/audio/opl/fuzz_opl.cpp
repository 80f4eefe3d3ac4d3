// Reads the input as an FM instrument bank file, then plays events made from
// the input on a chip: byte 0 chooses the chip (bit 0: OPL3) and byte 1 the
// bpm; when the input is a bank, it supplies both the melodic and the drum
// patches and the events follow its 5404 bytes, else the patches are made
// from the input's bytes and the events start at byte 2. Each event takes 4
// bytes: delta ticks, kind (low 3 bits) and channel (high 4), two values.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/opl/opl2.h"
#include "audio/opl/opl3.h"
#include "audio/opl/seq/sequencer.h"
#include "music/opl_bank.h"

namespace {

constexpr std::size_t bank_size = 5404;
// Enough frames to reach several events, few enough to keep runs quick.
constexpr std::size_t max_frames = 8192;

opl_audio::OperatorPatch operator_from(std::span<const std::uint8_t> b) {
    return {.key_scale_rate = (b[0] & 1) != 0,
            .sustaining = (b[0] & 2) != 0,
            .tremolo = (b[0] & 4) != 0,
            .vibrato = (b[0] & 8) != 0,
            .multiplier = static_cast<std::uint8_t>(b[0] >> 4),
            .total_level = static_cast<std::uint8_t>(b[1] & 63),
            .attack_rate = static_cast<std::uint8_t>(b[2] & 15),
            .decay_rate = static_cast<std::uint8_t>(b[2] >> 4),
            .sustain_level = static_cast<std::uint8_t>(b[3] & 15),
            .release_rate = static_cast<std::uint8_t>(b[3] >> 4),
            .waveform = static_cast<std::uint8_t>(b[1] >> 6),
            .key_scale_level = static_cast<std::uint8_t>(b[4] & 3)};
}

// Patches cut from the input, 11 bytes each, wrapping around.
opl_audio::OplBank bank_from(std::span<const std::uint8_t> in) {
    opl_audio::OplBank bank;
    if (in.empty()) return bank;
    std::vector<std::uint8_t> ring(11);
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t k = 0; k < ring.size(); ++k)
            ring[k] = in[(i * ring.size() + k) % in.size()];
        const opl_audio::OplPatch p = {
            operator_from(std::span(ring).first(5)), operator_from(std::span(ring).subspan(5, 5)),
            static_cast<std::uint8_t>(ring[10] & 7), static_cast<std::uint8_t>(ring[10] >> 7)};
        if (i < 128)
            bank.melodic[i] = p;
        else
            bank.insert_drum(static_cast<std::uint8_t>(i - 128), p);
    }
    return bank;
}

vek_music::OplEventList events_from(std::span<const std::uint8_t> in, std::uint8_t bpm) {
    vek_music::OplEventList list;
    list.bpm = bpm;
    for (std::size_t i = 0; i + 4 <= in.size(); i += 4) {
        const std::uint8_t ch = in[i + 1] >> 4;
        const std::uint8_t a = in[i + 2];
        const std::uint8_t b = in[i + 3];
        vek_music::OplEvent e;
        switch (in[i + 1] & 7) {
        case 0:
        case 5:
            e = vek_music::OplNoteOn{ch, a, b};
            break;
        case 1:
        case 6:
            e = vek_music::OplNoteOff{ch, a};
            break;
        case 2:
            e = vek_music::OplControl{ch, a, b};
            break;
        case 3:
            e = vek_music::OplProgram{ch, a};
            break;
        default:
            e = vek_music::OplPitchBend{ch, static_cast<std::int16_t>(((b << 8) | a) - 0x8000)};
            break;
        }
        list.events.push_back({in[i], e});
    }
    return list;
}

void play(opl_audio::Chip& chip, vek_music::OplEventList events, opl_audio::OplBank bank) {
    auto seq = opl_audio::Sequencer::create(chip, std::move(events), std::move(bank));
    if (!seq) {
        (void)seq.error().message();
        return;
    }
    std::vector<opl_audio::StereoFrame> out(1024);
    for (std::size_t total = 0; total < max_frames && !seq->finished();) {
        const std::size_t n = seq->render(out);
        for (std::size_t i = 0; i < n; ++i)
            if (!(std::abs(out[i].left) <= 1.0f && std::abs(out[i].right) <= 1.0f)) __builtin_trap();
        total += std::max<std::size_t>(n, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    auto file = vek_music::BankFile::parse(input);
    if (file) {
        if (file->to_bytes().size() != size || file->names.size() != 128 || file->patches.size() != 128)
            __builtin_trap();
    } else {
        (void)file.error().message();
    }
    if (size < 2) return 0;
    opl_audio::OplBank bank;
    std::span<const std::uint8_t> event_bytes = input.subspan(2);
    if (auto loaded = vek_music::load_bank(input, input)) {
        bank = std::move(*loaded);
        event_bytes = input.subspan(bank_size);
    } else {
        bank = bank_from(event_bytes);
    }
    auto events = events_from(event_bytes, data[1]);
    if (data[0] & 1) {
        opl_audio::Opl3 chip;
        play(chip, std::move(events), std::move(bank));
    } else {
        opl_audio::Opl2 chip;
        play(chip, std::move(events), std::move(bank));
    }
    return 0;
}
