/*
 * Decodes a PNG file in two passes so tests can check it. walk_chunks first lists the chunk types
 * by reading the raw bytes by hand, and stops with an error text if any chunk runs past the file.
 * Only after that is libspng given the same buffer, to report the header, the optional palette and
 * tRNS alpha, and the pixels in their stored layout. Each failure writes DecodedPng::error and
 * returns whatever was filled so far.
 */
#include "png_check.h"

#include <spng.h>

#include <memory>

namespace vek_tests {

namespace {

// Big-endian 32-bit read at `at`; the caller must already know four bytes are there.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           b[at + 3];
}

// Chunk types after the 8-byte signature; false when a chunk runs past the end.
bool walk_chunks(std::span<const std::uint8_t> file, std::vector<std::string>& out) {
    std::size_t at = 8;
    while (at < file.size()) {
        // The 12 fixed bytes of length, type and CRC must fit before the length is read; this
        // check also keeps the next subtraction from wrapping.
        if (file.size() - at < 12) return false;
        const std::uint32_t len = be32(file, at);
        if (file.size() - at - 12 < len) return false;
        std::string type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        // A run of IDAT chunks is recorded once, so the list does not depend on how the encoder
        // split its compressed data.
        if (!(type == "IDAT" && !out.empty() && out.back() == "IDAT")) out.push_back(type);
        at += 12 + std::size_t{len};
    }
    return true;
}

} // namespace

DecodedPng decode_png(std::span<const std::uint8_t> file) {
    DecodedPng out;
    if (!walk_chunks(file, out.chunks)) {
        out.error = "chunk runs past the end";
        return out;
    }
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_set_png_buffer(ctx.get(), file.data(), file.size());
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr); rc != 0) {
        out.error = spng_strerror(rc);
        return out;
    }
    out.width = ihdr.width;
    out.height = ihdr.height;
    out.bit_depth = ihdr.bit_depth;
    out.colour_type = ihdr.color_type;
    out.interlace = ihdr.interlace_method;
    spng_plte plte{};
    if (spng_get_plte(ctx.get(), &plte) == 0) {
        for (std::uint32_t i = 0; i < plte.n_entries; ++i)
            out.palette.insert(out.palette.end(),
                               {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
    }
    spng_trns trns{};
    if (spng_get_trns(ctx.get(), &trns) == 0)
        out.alpha.assign(trns.type3_alpha, trns.type3_alpha + trns.n_type3_entries);
    // The samples as stored: RGB triples, or palette indices, unchecked against the palette.
    std::size_t size = 0;
    if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size); rc != 0) {
        out.error = spng_strerror(rc);
        return out;
    }
    out.pixels.resize(size);
    if (int rc = spng_decode_image(ctx.get(), out.pixels.data(), size, SPNG_FMT_PNG, 0); rc != 0)
        out.error = spng_strerror(rc);
    return out;
}

} // namespace vek_tests
