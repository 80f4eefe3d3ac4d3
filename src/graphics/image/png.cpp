// The PNG writers, over libspng. The encoder refuses an image of zero
// width or height and pixel data of the wrong length; its text is returned,
// never raised, so that each caller decides what such a refusal means.
#include "graphics/image/png.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>

#include "support/internal_failure.h"

namespace vek_graphics::image {

namespace {

// Lets the unique_ptr in encode free the libspng context on every return path, the early error
// returns included.
struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
// The finished PNG buffer from spng_get_png_buffer belongs to the caller and is released with
// std::free, so it stays under this deleter until its bytes are copied into Bytes.
struct BufferFree {
    void operator()(void* p) const { std::free(p); }
};

// Wraps libspng's message text for a return code in an OutputError, so the caller gets the refusal
// as a value and not as an exception.
OutputError encoder_error(int code) { return OutputError::encoder(spng_strerror(code)); }

// The optional chunks that encode passes on; a null pointer means that chunk is not written at
// all.
struct Chunks {
    const spng_plte* plte = nullptr;
    const spng_trns* trns = nullptr;
};

// One PNG file of 8-bit samples in memory: signature, IHDR, the given PLTE and
// tRNS, IDAT, IEND.
OutputResult<Bytes> encode(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
                           std::span<const std::uint8_t> samples, Chunks chunks) {
    // A null context is treated as an allocation failure and thrown as bad_alloc, unlike libspng's
    // refusals, which are returned.
    const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw std::bad_alloc();
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = colour_type;
    // Each later step runs only while rc is still 0, so the code that gets reported is that of the
    // first libspng call to fail, and nothing after it runs.
    int rc = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (rc == 0) rc = spng_set_ihdr(ctx.get(), &ihdr);
    // libspng takes the chunks as mutable but only copies them.
    if (rc == 0 && chunks.plte != nullptr) rc = spng_set_plte(ctx.get(), const_cast<spng_plte*>(chunks.plte));
    if (rc == 0 && chunks.trns != nullptr) rc = spng_set_trns(ctx.get(), const_cast<spng_trns*>(chunks.trns));
    if (rc == 0)
        rc = spng_encode_image(ctx.get(), samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (rc != 0) return vek::unexpected(encoder_error(rc));
    std::size_t len = 0;
    // On failure rc receives the reason, which is then reported; on success the buffer is copied
    // out and freed when png goes out of scope.
    const std::unique_ptr<void, BufferFree> png(spng_get_png_buffer(ctx.get(), &len, &rc));
    if (!png) return vek::unexpected(encoder_error(rc));
    const auto* bytes = static_cast<const std::uint8_t*>(png.get());
    return Bytes(bytes, bytes + len);
}

} // namespace

OutputResult<Bytes> Image::to_png(std::span<const std::uint8_t> palette) const {
    // The palette is applied first, and any refusal from to_rgb_buffer is passed through
    // unchanged; the RGB bytes are then encoded as truecolour, 3 samples per pixel.
    auto rgb = to_rgb_buffer(palette);
    if (!rgb) return vek::unexpected(std::move(rgb).error());
    return encode(width, height, SPNG_COLOR_TYPE_TRUECOLOR, *rgb, {});
}

OutputResult<Bytes> encode_indexed_png(std::uint32_t width, std::uint32_t height,
                                       std::span<const std::uint8_t> pixels,
                                       std::span<const std::uint8_t> colours,
                                       std::span<const std::uint8_t> alpha) {
    spng_plte plte{};
    // A broken palette here is an internal failure through vek::ensure, not an OutputError, so
    // callers must pass whole 3-byte colours and at most 256 of them.
    vek::ensure(colours.size() % 3 == 0 && colours.size() / 3 <= std::size(plte.entries),
                "PNG palette of whole colours, at most 256");
    plte.n_entries = static_cast<std::uint32_t>(colours.size() / 3);
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
        plte.entries[i].red = colours[3 * i];
        plte.entries[i].green = colours[3 * i + 1];
        plte.entries[i].blue = colours[3 * i + 2];
    }
    spng_trns trns{};
    // tRNS may not be longer than PLTE; with 16 colours, at most 16 alpha bytes are allowed.
    vek::ensure(alpha.size() <= plte.n_entries, "tRNS longer than the palette");
    trns.n_type3_entries = static_cast<std::uint32_t>(alpha.size());
    std::copy(alpha.begin(), alpha.end(), trns.type3_alpha);
    // An empty alpha span writes PLTE only, with no tRNS chunk.
    return encode(width, height, SPNG_COLOR_TYPE_INDEXED, pixels, {&plte, alpha.empty() ? nullptr : &trns});
}

OutputResult<Bytes> Image::to_indexed_png(std::span<const std::uint8_t> palette, bool transparent,
                                          std::uint8_t index) const {
    auto colours = build_indexed_palette(palette);
    if (!colours) return vek::unexpected(std::move(colours).error());
    const std::size_t count = colours->size() / 3;
    Bytes alpha;
    // Transparency is added only when index names an existing colour. With 16 colours and index 3,
    // alpha is 16 bytes of 255 with byte 3 set to 0. With index 20, alpha stays empty and the file
    // has no tRNS chunk.
    if (transparent && index < count) {
        alpha.assign(count, 255);
        alpha[index] = 0;
    }
    return encode_indexed_png(width, height, pixels, *colours, alpha);
}

} // namespace vek_graphics::image
