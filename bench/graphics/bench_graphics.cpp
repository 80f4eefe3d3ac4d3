// Extracting every image of a large archive to PNG, one vek_graphics_decode_png
// call per image as a user extracting a whole archive would make them, against
// libspng encoding the same RGB pixels alone with the library's settings. The
// ratio of the two is the cost of reading the archive and decoding the images
// on top of the PNG encoding; items per second are images per second.
#include <benchmark/benchmark.h>

#include <spng.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "support/graphics_builder.h"
#include "vek.h"

namespace {

namespace fx = vek_fixtures::graphics;
using Bytes = std::vector<std::uint8_t>;

struct Corpus {
    fx::SampleArchive archive;
    // Per image: its size and the RGB pixels of the PNG the export writes.
    struct Picture {
        std::uint32_t width;
        std::uint32_t height;
        Bytes rgb;
    };
    std::vector<Picture> pictures;
};

// The pixels of a PNG file as RGB, with its size.
Corpus::Picture read_png(const std::uint8_t* data, std::size_t len) {
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_set_png_buffer(ctx.get(), data, len);
    spng_ihdr ihdr{};
    spng_get_ihdr(ctx.get(), &ihdr);
    std::size_t size = 0;
    spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size);
    Corpus::Picture out{ihdr.width, ihdr.height, Bytes(size)};
    spng_decode_image(ctx.get(), out.rgb.data(), size, SPNG_FMT_RGB8, 0);
    return out;
}

// Version 5 (PC family: raw, LZ77, 4-bit code, overlays) or version 4 (raw
// rows, run-length code, overlays): 3000 images up to 320 x 200.
const Corpus& corpus(std::uint16_t version) {
    static const auto make = [](std::uint16_t v) {
        Corpus c;
        c.archive = fx::sample_archive(fx::Order::Little, v, 3000, 320, 200, 7);
        for (const auto& [cls1, cls2, cls4] : c.archive.images) {
            const VekBuffer png =
                vek_graphics_decode_png(c.archive.bytes.data(), c.archive.bytes.size(), cls1, cls2, cls4);
            if (png.error != nullptr) std::abort();
            c.pictures.push_back(read_png(png.data, png.len));
            vek_buffer_free(png);
        }
        return c;
    };
    static const Corpus v4 = make(4);
    static const Corpus v5 = make(5);
    return version == 4 ? v4 : v5;
}

void BM_ExtractArchiveToPng(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<std::uint16_t>(state.range(0)));
    const Bytes& archive = c.archive.bytes;
    for (auto _ : state) {
        for (const auto& [cls1, cls2, cls4] : c.archive.images) {
            const VekBuffer png = vek_graphics_decode_png(archive.data(), archive.size(), cls1, cls2, cls4);
            if (png.error != nullptr) state.SkipWithError(png.error);
            benchmark::DoNotOptimize(png.data);
            vek_buffer_free(png);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.archive.images.size()));
}

// libspng alone on the same pixels: the same PNG settings, into memory.
void BM_SpngEncodeBaseline(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<std::uint16_t>(state.range(0)));
    for (auto _ : state) {
        for (const auto& picture : c.pictures) {
            const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                                     spng_ctx_free);
            spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
            spng_ihdr ihdr{};
            ihdr.width = picture.width;
            ihdr.height = picture.height;
            ihdr.bit_depth = 8;
            ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
            spng_set_ihdr(ctx.get(), &ihdr);
            if (spng_encode_image(ctx.get(), picture.rgb.data(), picture.rgb.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE) != 0)
                state.SkipWithError("libspng refused the pixels");
            std::size_t len = 0;
            int error = 0;
            void* png = spng_get_png_buffer(ctx.get(), &len, &error);
            // The library hands back its own copy; so does the baseline.
            Bytes copy(static_cast<const std::uint8_t*>(png), static_cast<const std::uint8_t*>(png) + len);
            benchmark::DoNotOptimize(copy.data());
            std::free(png);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.pictures.size()));
}

BENCHMARK(BM_ExtractArchiveToPng)->Arg(5)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpngEncodeBaseline)->Arg(5)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
