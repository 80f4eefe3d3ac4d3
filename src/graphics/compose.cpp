// Composition: an image payload may be an overlay drawn over another payload,
// its underlay, as the underlay table (0, 0, 8, 0) says; the underlay may have
// an underlay of its own. The chain is decoded from its bottom up.
#include <vector>

#include "graphics/archive.h"
#include "graphics/image/decoders.h"
#include "graphics/words.h"

namespace vek_graphics {

namespace {

// An image and a chain of up to 15 underlays beneath it.
constexpr unsigned compose_budget = 16;
constexpr std::size_t underlay_record = 4;
constexpr std::uint16_t format4_version = 4;

} // namespace

std::optional<std::uint16_t> underlay_of_in(ByteView table, bool big_endian, std::uint16_t index) {
    std::size_t lo = 0;
    std::size_t hi = table.size() / underlay_record;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::uint16_t image = u16_at(table, underlay_record * mid, big_endian);
        if (image < index) {
            lo = mid + 1;
        } else if (image > index) {
            hi = mid;
        } else {
            return u16_at(table, underlay_record * mid + 2, big_endian);
        }
    }
    return std::nullopt;
}

std::optional<ByteView> Archive::underlay_table() const {
    const auto table = find(0, 0, ent1::entry_type::data_table, 0);
    return table ? table->payload() : std::nullopt;
}

std::optional<std::uint16_t> Archive::underlay_of(std::uint16_t index) const {
    const auto table = underlay_table();
    if (!table) return std::nullopt;
    return underlay_of_in(*table, big_endian_, index);
}

image::ImageResult<Image> Archive::decode_image_payload(ByteView payload) const {
    const std::uint16_t flags = feature_flags();
    if ((header_word_ & 0x7FFF) == format4_version)
        return image::decoders::parse_format4(payload, big_endian_);
    return image::decoders::parse_format5(payload, big_endian_, (flags & feature::pc_family) != 0,
                                          (flags & feature::colour_map) != 0);
}

ComposeResult Archive::compose(std::uint16_t index, std::optional<ByteView> table) const {
    // The chain from the image down to the payload that has no underlay (or
    // names itself). Nothing is decoded unless the whole chain is there.
    std::vector<std::uint16_t> chain;
    for (std::uint16_t at = index;;) {
        if (chain.size() == compose_budget || at >= entry_count_) return std::nullopt;
        chain.push_back(at);
        const auto underlay = table ? underlay_of_in(*table, big_endian_, at) : std::nullopt;
        if (!underlay || *underlay == at) break;
        at = *underlay;
    }
    auto image = decode_image_payload(*entry(chain.back()));
    if (!image) return vek::unexpected(std::move(image).error());
    const bool colour_map = (feature_flags() & feature::colour_map) != 0;
    for (std::size_t level = chain.size() - 1; level-- > 0;) {
        // Every overlay uses the 4-bit code, whatever the version and its marks.
        image = image::decoders::parse_format5_overlay(*entry(chain[level]), big_endian_, colour_map, *image);
        if (!image) return vek::unexpected(std::move(image).error());
    }
    return std::move(*image);
}

ComposeResult Archive::compose_image_at_dbidx(std::uint16_t index) const {
    return compose(index, underlay_table());
}

DecodeResult Archive::decode_in(DecodeContext& context, std::uint8_t cls1, std::uint8_t cls2,
                                std::uint8_t cls4) const {
    const GraphicFileEntry* e = ent1_.find(cls1, cls2, ent1::entry_type::image, cls4);
    if (e == nullptr) return std::nullopt;
    auto image = compose(e->data, context.underlay_table);
    if (!image) return vek::unexpected(std::move(image).error());
    if (!*image) return std::nullopt;
    std::optional<ByteView> palette;
    if ((context.flags & feature::pc_family) != 0) {
        if (!context.master) context.master = master_pal_irgb();
        palette = *context.master;
    } else {
        palette = search_palette(context, cls1, cls2, cls4);
    }
    // An image without a palette is dropped.
    if (!palette) return std::nullopt;
    return ImageWithPalette{std::move(**image), *palette};
}

DecodeResult Archive::decode_image(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) const {
    DecodeContext context{underlay_table(), feature_flags(), default_lighting_set, default_lighting_stripe,
                          std::nullopt};
    return decode_in(context, cls1, cls2, cls4);
}

ImageSequence Archive::iter_image_with_palette() const {
    return iter_image_with_palette_ctx(default_lighting_set, default_lighting_stripe);
}

ImageSequence Archive::iter_image_with_palette_ctx(std::uint8_t set, std::uint8_t stripe) const {
    DecodeContext context{underlay_table(), feature_flags(), set, stripe, std::nullopt};
    if ((context.flags & feature::pc_family) != 0) context.master = master_pal_irgb();
    return ImageSequence(*this, context);
}

std::optional<ImageSequence::Item> ImageSequence::next() {
    const auto& entries = archive_->ent1().entries();
    while (position_ < entries.size()) {
        const GraphicFileEntry& e = entries[position_++];
        if (e.cls3 != ent1::entry_type::image) continue;
        return Item{e.key(), archive_->decode_in(context_, e.cls1, e.cls2, e.cls4)};
    }
    return std::nullopt;
}

} // namespace vek_graphics
