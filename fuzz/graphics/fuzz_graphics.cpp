// Parses the input as a graphics archive and runs the reading operations on
// it: the writer (which must give the input back), the look-ups, the palette
// search, and the image decoding with composition, with a few of the images
// written out as PNG and cut.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/archive.h"

namespace {

// Each decode may fill a grid of up to 1023 x 1024 pixels; beyond a few per
// input the harness would only measure memset and page faults.
constexpr std::size_t max_decodes = 12;
constexpr std::size_t max_decoded_pixels = std::size_t{1} << 21;
// Converting a large image is a plain loop, and PNG encoding is zlib's work:
// only smaller images are written out.
constexpr std::size_t max_rgb_pixels = 1 << 14;
constexpr std::size_t max_png_pixels = 4096;

void write_out(const vek_graphics::Image& image, vek_graphics::ByteView palette) {
    if (image.pixels.size() <= max_rgb_pixels) (void)image.to_rgb_buffer(palette);
    if (image.pixels.size() <= max_png_pixels) {
        (void)image.to_png(palette);
        (void)image.to_indexed_png(palette, true, image.pixels.empty() ? 0 : image.pixels[0]);
    }
    (void)image.sub_image(1, 1, image.width / 2, image.height / 2);
}

void exercise_lookups(const vek_graphics::Archive& archive) {
    (void)archive.feature_flags();
    (void)archive.master_pal_irgb();
    (void)archive.lighting_stripe(3, 1);
    const auto& entries = archive.ent1().entries();
    for (std::size_t i = 0; i < entries.size() && i < 64; ++i) {
        const auto& e = entries[i];
        (void)archive.find(e.cls1, e.cls2, e.cls3, e.cls4);
        (void)archive.find_in_language(e.cls1, e.cls2, e.cls3, e.cls4,
                                       vek_graphics::Language::unknown(e.cls5));
        (void)archive.find_in_language(e.cls1, e.cls2, e.cls3, e.cls4, vek_graphics::Language::German);
        (void)archive.payload_index(i);
        (void)archive.find_image_palette_ctx(e.cls1, e.cls2, e.cls4, e.cls6 % 7, e.cls5 % 7);
        (void)archive.underlay_of(e.data);
    }
    if (!entries.empty()) (void)archive.lookup_by_index(entries.back().data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    auto archive = vek_graphics::Archive::parse(input);
    if (!archive) {
        (void)archive.error().message();
        return 0;
    }
    const auto written = archive->to_bytes();
    if (written.size() != size || !std::equal(written.begin(), written.end(), data)) __builtin_trap();
    exercise_lookups(*archive);

    auto images = archive->iter_image_with_palette();
    std::size_t decoded = 0;
    for (std::size_t n = 0; n < max_decodes && decoded < max_decoded_pixels; ++n) {
        auto item = images.next();
        if (!item) break;
        if (!item->image) {
            (void)item->image.error().message();
        } else if (*item->image) {
            write_out((*item->image)->image, (*item->image)->palette);
            decoded += (*item->image)->image.pixels.size();
        }
    }
    // Payloads decoded on their own, with either decoder, and composed.
    for (std::size_t i = 0; i < archive->entry_count() && i < 8; ++i) {
        const auto payload = *archive->entry(i);
        (void)archive->decode_image_payload(payload);
        (void)vek_graphics::Image::parse_fm_towns(payload, !archive->big_endian());
        (void)archive->compose_image_at_dbidx(static_cast<std::uint16_t>(i));
    }
    return 0;
}
