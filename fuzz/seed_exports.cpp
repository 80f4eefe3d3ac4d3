// Writes seed inputs for fuzz_exports: builder-made dungeon files, saves,
// graphics archives and FTL structures behind the selector byte of each
// export that reads them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/dungeon_builder.h"
#include "support/ftl_builder.h"
#include "support/graphics_builder.h"
#include "support/save_builder.h"

namespace {

// Selector bytes, in the order of fuzz_exports.cpp's table.
constexpr std::uint8_t dungeon_to_json = 0;
constexpr std::uint8_t dungeon_skproject_json = 2;
constexpr std::uint8_t save_to_json = 3;
constexpr std::uint8_t save_info_json = 4;
constexpr std::uint8_t graphics_header_json = 6;
// The first selector past the plain exports; the class bytes follow it.
constexpr std::uint8_t graphics_decode_png = 14;
constexpr std::uint8_t ftl_info_json = 12;
constexpr std::uint8_t ftl_roundtrip_ok = 13;

bool write_seed(const std::string& dir, const std::string& name, std::uint8_t selector,
                const std::vector<std::uint8_t>& body) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    const char s = static_cast<char>(selector);
    out.write(&s, 1);
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (std::uint32_t seed = 0; seed < 4; ++seed) {
        const auto builder = vek_fixtures::sample_dungeon(seed);
        for (auto order : {vek_fixtures::Order::Little, vek_fixtures::Order::Big}) {
            const auto bytes = builder.build(order);
            const std::string tag =
                std::to_string(seed) + (order == vek_fixtures::Order::Little ? "le" : "be");
            ok &= write_seed(dir, "dungeon_to_json_" + tag, dungeon_to_json, bytes);
            ok &= write_seed(dir, "dungeon_skproject_" + tag, dungeon_skproject_json, bytes);
        }
    }
    for (const auto release : {vek_fixtures::Release::DosRetail, vek_fixtures::Release::MacRetail,
                               vek_fixtures::Release::DosBeta}) {
        const auto bytes = vek_fixtures::sample_save(release, 3).build();
        const std::string tag = std::to_string(static_cast<int>(release));
        ok &= write_seed(dir, "save_to_json_" + tag, save_to_json, bytes);
        ok &= write_seed(dir, "save_info_json_" + tag, save_info_json, bytes);
    }
    for (const auto order : {vek_fixtures::Order::Little, vek_fixtures::Order::Big}) {
        for (const std::uint16_t version : {std::uint16_t{4}, std::uint16_t{5}}) {
            const auto archive = vek_fixtures::graphics::sample_archive(order, version, 8, 32, 20, version);
            const std::string tag =
                std::to_string(version) + (order == vek_fixtures::Order::Little ? "le" : "be");
            ok &= write_seed(dir, "graphics_header_" + tag, graphics_header_json, archive.bytes);
            const auto [cls1, cls2, cls4] = archive.images.back();
            std::vector<std::uint8_t> keyed = {cls1, cls2, cls4};
            keyed.insert(keyed.end(), archive.bytes.begin(), archive.bytes.end());
            ok &= write_seed(dir, "graphics_png_" + tag, graphics_decode_png, keyed);
        }
    }
    const auto module = vek_fixtures::ftl::build_module(vek_fixtures::ftl::sample_module());
    ok &= write_seed(dir, "ftl_info", ftl_info_json, module);
    ok &= write_seed(dir, "ftl_roundtrip", ftl_roundtrip_ok, module);
    if (!ok) std::fprintf(stderr, "cannot write seeds into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
