// The palettes of an image: 64-byte palettes of 16 entries under an image's
// or item's key, 384-byte palettes of six 64-byte lighting stripes per
// graphics set, and the 1024-byte master palette of the PC family.
#include "graphics/archive.h"

namespace vek_graphics {

namespace {

constexpr std::size_t small_palette = 64;
constexpr std::size_t stripes_palette = 384;
constexpr std::size_t master_palette = 1024;
constexpr std::uint8_t stripe_count = 6;
constexpr std::uint8_t graphics_set_cls1 = 8;
constexpr std::uint8_t shared_sub_index = 254;
constexpr std::uint8_t palette_type = ent1::entry_type::palette;

} // namespace

// Accepts the found entry's payload only when it is exactly `size` bytes long; a payload of any
// other size counts as not found.
std::optional<ByteView> Archive::payload_of_size(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                                 std::uint8_t cls4, std::size_t size) const {
    const auto found = find(cls1, cls2, cls3, cls4);
    if (!found) return std::nullopt;
    const auto payload = found->payload();
    if (!payload || payload->size() != size) return std::nullopt;
    return payload;
}

// Takes the first palette-type entry in directory order whose payload is exactly 1024 bytes,
// whatever its class bytes are.
std::optional<ByteView> Archive::master_pal_irgb() const {
    for (const auto& e : ent1_.entries()) {
        if (e.cls3 != palette_type) continue;
        const auto payload = entry(e.data);
        if (payload && payload->size() == master_palette) return payload;
    }
    return std::nullopt;
}

std::optional<ByteView> Archive::lighting_stripe(std::uint8_t set, std::uint8_t stripe) const {
    // Set and stripe must each be below 6, so the slice stays inside the 384 bytes.
    if (set >= stripe_count || stripe >= stripe_count) return std::nullopt;
    const auto stripes = payload_of_size(graphics_set_cls1, set, palette_type, 0, stripes_palette);
    if (!stripes) return std::nullopt;
    // Stripe n is bytes 64n to 64n + 63; for example, stripe 2 is bytes 128 to 191.
    return stripes->subspan(small_palette * stripe, small_palette);
}

std::optional<ByteView> Archive::find_image_palette(std::uint8_t cls1, std::uint8_t cls2,
                                                    std::uint8_t cls4) const {
    return find_image_palette_ctx(cls1, cls2, cls4, default_lighting_set, default_lighting_stripe);
}

std::optional<ByteView> Archive::find_image_palette_ctx(std::uint8_t cls1, std::uint8_t cls2,
                                                        std::uint8_t cls4, std::uint8_t set,
                                                        std::uint8_t stripe) const {
    // Each call gets a fresh context, so the master palette is searched for again on every call.
    DecodeContext context{std::nullopt, feature_flags(), set, stripe, std::nullopt};
    return search_palette(context, cls1, cls2, cls4);
}

std::optional<ByteView> Archive::search_palette(DecodeContext& context, std::uint8_t cls1, std::uint8_t cls2,
                                                std::uint8_t cls4) const {
    // The directory scan runs only on first need, and its outcome, found or not, is cached in
    // context.master, so later calls on the same context reuse it.
    auto master = [&] {
        if (!context.master) context.master = master_pal_irgb();
        return *context.master;
    };
    // With the colour-map flag set, the master palette takes priority over any per-image palette.
    if ((context.flags & feature::colour_map) != 0) {
        if (auto p = master()) return p;
    }
    // The fallbacks run in this order: the entry's own 64-byte palette, the shared one at cls4
    // 254, the context's stripe of the set for graphics sets (cls1 8), any 64-byte palette with
    // the same cls1 and cls2, a default, and last the master palette.
    if (auto p = payload_of_size(cls1, cls2, palette_type, cls4, small_palette)) return p;
    if (auto p = payload_of_size(cls1, cls2, palette_type, shared_sub_index, small_palette)) return p;
    if (cls1 == graphics_set_cls1) {
        if (auto p = lighting_stripe(cls2, context.stripe)) return p;
    }
    for (const auto& e : ent1_.entries()) {
        if (e.cls3 != palette_type || e.cls1 != cls1 || e.cls2 != cls2) continue;
        const auto payload = entry(e.data);
        if (payload && payload->size() == small_palette) return payload;
    }
    // Below cls1 8 the default is entry (1, 0, palette, 0); from 8 upward it is the context's
    // lighting set and stripe.
    if (cls1 < graphics_set_cls1) {
        if (auto p = payload_of_size(1, 0, palette_type, 0, small_palette)) return p;
    } else if (auto p = lighting_stripe(context.set, context.stripe)) {
        return p;
    }
    return master();
}

} // namespace vek_graphics
