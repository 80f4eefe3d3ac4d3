// Reading every text of a large archive as a caller showing them would: the
// key look-up, restoring the scrambled bytes, splitting out placeholders and
// decoding the runs (lossy UTF-8, or Shift_JIS for Japanese), against a
// memcpy of the same payloads. Bytes per second count the stored payloads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/archive.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using Bytes = std::vector<std::uint8_t>;

struct TextCorpus {
    Bytes archive;
    std::size_t payload_bytes = 0;
};

// 4000 texts of about 200 bytes under (3, i / 256, 5, i % 256): English with
// placeholders and accented letters, and Japanese in Shift_JIS.
const TextCorpus& corpus() {
    static const TextCorpus c = [] {
        TextCorpus out;
        fx::ArchiveBuilder b;
        for (std::size_t i = 0; i < 4000; ++i) {
            Bytes plain;
            const bool japanese = i % 4 == 3;
            while (plain.size() < 200) {
                const std::string piece = japanese ? "\x82\xA0\x83\x4C\x93\xFA\x96\x7B .Z012 "
                                                   : "The door to the \xC3\xA9tage is locked, \x01' .Z007 ";
                plain.insert(plain.end(), piece.begin(), piece.end());
            }
            plain.push_back(0);
            Bytes payload = fx::scramble(plain);
            out.payload_bytes += payload.size();
            b.add(3, static_cast<std::uint8_t>(i / 256), 5, static_cast<std::uint8_t>(i % 256),
                  std::move(payload), japanese ? 0x20 : 0x10);
        }
        out.archive = b.build();
        return out;
    }();
    return c;
}

void BM_ShowEveryText(benchmark::State& state) {
    const TextCorpus& c = corpus();
    const auto archive = vek_graphics::Archive::parse(c.archive);
    if (!archive) state.SkipWithError("the corpus does not parse");
    for (auto _ : state) {
        for (const auto& e : archive->ent1().entries()) {
            const auto language =
                e.cls5 == 0x20 ? vek_graphics::Language::Japanese : vek_graphics::Language::English;
            const auto found = archive->find_in_language(e.cls1, e.cls2, e.cls3, e.cls4, language);
            const auto payload = found ? found->payload() : std::nullopt;
            auto text = vek_graphics::text::Text::parse(payload.value_or(vek_graphics::ByteView{}), language);
            if (!text) {
                // The rest of the run is skipped, never read from a missing text.
                state.SkipWithError("a text is missing or does not parse");
                return;
            }
            std::string shown = text->to_display_string();
            benchmark::DoNotOptimize(shown.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.payload_bytes));
}

void BM_CopyEveryTextBaseline(benchmark::State& state) {
    const TextCorpus& c = corpus();
    const auto archive = vek_graphics::Archive::parse(c.archive);
    if (!archive) state.SkipWithError("the corpus does not parse");
    for (auto _ : state) {
        for (const auto& e : archive->ent1().entries()) {
            const auto payload = *archive->entry(e.data);
            Bytes copy(payload.size());
            std::memcpy(copy.data(), payload.data(), payload.size());
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.payload_bytes));
}

BENCHMARK(BM_ShowEveryText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyEveryTextBaseline)->Unit(benchmark::kMillisecond);

} // namespace
