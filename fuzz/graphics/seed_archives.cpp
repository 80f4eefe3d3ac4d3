/*
 * Builds the shared seed list: for each byte order, one sample archive of version 4, one of
 * version 5, then a 16-colour overlay archive, each paired with three class bytes naming an image
 * in it. Names carry the version or the word overlay plus le or be, so the six names are distinct.
 */
#include "seed_archives.h"

#include "support/graphics_builder.h"

namespace vek_fuzz_seeds {

namespace fx = vek_fixtures::graphics;

std::vector<ArchiveSeed> archive_seeds() {
    std::vector<ArchiveSeed> out;
    for (const auto order : {fx::Order::Little, fx::Order::Big}) {
        const std::string tag = order == fx::Order::Little ? "le" : "be";
        for (const std::uint16_t version : {std::uint16_t{4}, std::uint16_t{5}}) {
            const auto sample = fx::sample_archive(order, version, 12, 40, 24, version);
            out.push_back(
                {"sample_v" + std::to_string(version) + "_" + tag, sample.bytes, sample.images.back()});
        }
        // A 16-colour archive: an item palette, lighting stripes, an overlay chain.
        fx::ArchiveBuilder b(order, 5);
        const auto pixels = fx::sample_pixels(9, 5, 16, 3);
        fx::NibbleOptions options;
        options.underlay = &pixels;
        const auto top = b.image(2, 0, 0, fx::nibble4(9, 5, fx::sample_pixels(9, 5, 16, 4), order, options));
        const auto base = b.add_payload(fx::nibble4(9, 5, pixels, order));
        // The underlay table links the top image to a payload of the same pixels its underlay
        // option was given.
        b.underlay_table({{top, base}});
        b.image(8, 1, 0, fx::raw8(3, 2, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}, order));
        b.palette(2, 0, 254, fx::palette16(1));
        b.palette(8, 3, 0, fx::stripes384(2));
        b.palette(1, 0, 0, fx::palette16(3));
        out.push_back({"overlay_" + tag, b.build(), {2, 0, 0}});
    }
    return out;
}

} // namespace vek_fuzz_seeds
