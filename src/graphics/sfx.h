// Sound effects (entry type 2): signed 8-bit mono samples, in one of two
// stored forms that the archive's feature flags tell apart (bit 0x20):
//
//   with header:  bytes 0-1 the sample rate in the archive's byte order,
//                 bytes 2-5 exactly 08 01 00 00, the samples from byte 6 on;
//   console form: bytes 0-1 not interpreted, the samples from byte 2 on,
//                 always at 5500 Hz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vek_graphics {
class Archive;
}

namespace vek_graphics::sfx {

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint16_t console_sample_rate = 5500;

// A view of a sound payload's samples and their rate.
struct Sfx {
    // Signed 8-bit PCM, one channel.
    ByteView body;
    std::uint16_t sample_rate = 0;

    // The form with header, or nothing for a payload that lacks it.
    static std::optional<Sfx> parse(ByteView payload, bool big_endian);
    // The console form, or nothing for a payload of fewer than 2 bytes.
    static std::optional<Sfx> parse_console(ByteView payload);
    // The form the feature flags select.
    static std::optional<Sfx> parse_with_flags(ByteView payload, bool big_endian,
                                               std::uint16_t feature_flags);

    // The samples as unsigned 8-bit PCM (top bit flipped).
    std::vector<std::uint8_t> unsigned_body() const;
    // An 8-bit mono WAV file of the unsigned samples.
    std::vector<std::uint8_t> to_wav() const;
};

// The archive's sounds: the payload index of every entry of type 2, in
// ascending order without repeats, each read in the form the archive's
// feature flags select.
class SfxSequence {
public:
    struct Item {
        std::uint16_t index = 0;
        // Nothing when the index is not below the payload count or the payload
        // does not have the selected form.
        std::optional<Sfx> sfx;
    };

    // The next sound, or nothing after the last.
    std::optional<Item> next();

    const std::vector<std::uint16_t>& indices() const { return indices_; }
    std::uint16_t feature_flags() const { return flags_; }
    bool big_endian() const { return big_endian_; }

private:
    friend class vek_graphics::Archive;
    SfxSequence(const Archive& archive, std::vector<std::uint16_t> indices, std::uint16_t flags,
                bool big_endian)
        : archive_(&archive), indices_(std::move(indices)), flags_(flags), big_endian_(big_endian) {}

    const Archive* archive_;
    std::vector<std::uint16_t> indices_;
    std::uint16_t flags_;
    bool big_endian_;
    std::size_t position_ = 0;
};

} // namespace vek_graphics::sfx

namespace vek_graphics {
using sfx::Sfx;
using sfx::SfxSequence;
} // namespace vek_graphics
