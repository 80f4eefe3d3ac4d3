/*
 * Reads sound payloads as views over the archive's bytes and converts them to WAV files.
 * parse_with_flags picks the stored form from the feature flags. Archive::iter_sfx collects the
 * payload indices of the sound entries once, and SfxSequence::next then reads them one at a time
 * through the archive pointer it keeps, so the archive must outlive the sequence.
 */
#include "graphics/sfx.h"

#include <algorithm>
#include <array>

#include "graphics/archive.h"
#include "graphics/words.h"
#include "wav/wav.h"

namespace vek_graphics::sfx {

namespace {

constexpr std::array<std::uint8_t, 4> header_mark = {0x08, 0x01, 0x00, 0x00};
constexpr std::size_t header_size = 6;
constexpr std::size_t console_skip = 2;

} // namespace

std::optional<Sfx> Sfx::parse(ByteView payload, bool big_endian) {
    // The size check guarantees the 6 header bytes, which the mark comparison below relies on.
    if (payload.size() < header_size) return std::nullopt;
    // The mark is compared byte by byte, whatever the byte order.
    if (!std::equal(header_mark.begin(), header_mark.end(), payload.begin() + 2)) return std::nullopt;
    // The rate is read in the archive's byte order, and the samples stay a view into the payload.
    return Sfx{payload.subspan(header_size), u16_at(payload, 0, big_endian)};
}

std::optional<Sfx> Sfx::parse_console(ByteView payload) {
    if (payload.size() < console_skip) return std::nullopt;
    return Sfx{payload.subspan(console_skip), console_sample_rate};
}

std::optional<Sfx> Sfx::parse_with_flags(ByteView payload, bool big_endian, std::uint16_t feature_flags) {
    if ((feature_flags & feature::sound_header) != 0) return parse(payload, big_endian);
    return parse_console(payload);
}

std::vector<std::uint8_t> Sfx::unsigned_body() const {
    std::vector<std::uint8_t> out(body.size());
    // XOR 0x80 turns signed samples into unsigned ones: -128 (0x80) becomes 0, 0 becomes 128, and
    // 127 (0x7F) becomes 255.
    std::transform(body.begin(), body.end(), out.begin(),
                   [](std::uint8_t s) { return static_cast<std::uint8_t>(s ^ 0x80); });
    return out;
}

std::vector<std::uint8_t> Sfx::to_wav() const {
    return vek_wav::pcm8_mono_to_wav(sample_rate, unsigned_body());
}

std::optional<SfxSequence::Item> SfxSequence::next() {
    if (position_ >= indices_.size()) return std::nullopt;
    const std::uint16_t index = indices_[position_++];
    const auto payload = archive_->entry(index);
    // A bad index, or a payload without the selected form, still yields an Item with no sfx, so a
    // caller's walk goes on past it.
    return Item{index, payload ? Sfx::parse_with_flags(*payload, big_endian_, flags_) : std::nullopt};
}

} // namespace vek_graphics::sfx

namespace vek_graphics {

SfxSequence Archive::iter_sfx() const {
    std::vector<std::uint16_t> indices;
    for (const auto& e : ent1_.entries()) {
        if (e.cls3 == ent1::entry_type::sound) indices.push_back(e.data);
    }
    // Several entries can share one payload; sorting and removing repeats visits each payload
    // once, in ascending order.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return SfxSequence(*this, std::move(indices), feature_flags(), big_endian_);
}

} // namespace vek_graphics
