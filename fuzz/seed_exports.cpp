// Writes seed inputs for fuzz_exports: builder-made dungeon files, saves,
// graphics archives, music containers and FTL structures behind the selector
// byte of each export that reads them.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "music/music_seeds.h"
#include "seed_corpus.h"
#include "support/dungeon_builder.h"
#include "support/ftl_builder.h"
#include "support/graphics_builder.h"
#include "support/save_builder.h"

namespace {

// Selector bytes, in the order of fuzz_exports.cpp's table.
constexpr std::uint8_t dungeon_to_json = 0;
// No seeds are written for selectors 1 and 5; the constants keep the numeric selectors of the
// table even where values are skipped.
constexpr std::uint8_t dungeon_skproject_json = 2;
constexpr std::uint8_t save_to_json = 3;
constexpr std::uint8_t save_info_json = 4;
constexpr std::uint8_t graphics_header_json = 6;
constexpr std::uint8_t music_detect = 7;
constexpr std::uint8_t music_hmp_to_smf = 8;
constexpr std::uint8_t music_snd_to_wav = 9;
constexpr std::uint8_t music_render_mod_wav = 10;
constexpr std::uint8_t resfork_list_json = 11;
constexpr std::uint8_t ftl_info_json = 12;
constexpr std::uint8_t ftl_roundtrip_ok = 13;
// The first selector past the plain exports; the class bytes follow it.
constexpr std::uint8_t graphics_decode_png = 14;
// After the 14 plain exports and vek_graphics_decode_png; the type and the id
// follow in the machine's byte order.
constexpr std::uint8_t resfork_extract = 15;

// The seed `name`: the selector byte, then the export's input.
void add(std::vector<seed_corpus::Seed>& seeds, const std::string& name, std::uint8_t selector,
         const std::vector<std::uint8_t>& body) {
    // The selector byte comes first and the export's input follows unchanged, so a save seed for
    // selector 3 is 3 followed by every byte of the built save.
    std::vector<std::uint8_t> bytes = {selector};
    bytes.insert(bytes.end(), body.begin(), body.end());
    seeds.emplace_back(name, std::move(bytes));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<seed_corpus::Seed> seeds;
    // Four sample dungeons, each built in both byte orders and fed to two exports, give 16 dungeon
    // seeds.
    for (std::uint32_t seed = 0; seed < 4; ++seed) {
        const auto builder = vek_fixtures::sample_dungeon(seed);
        for (auto order : {vek_fixtures::Order::Little, vek_fixtures::Order::Big}) {
            const auto bytes = builder.build(order);
            const std::string tag =
                std::to_string(seed) + (order == vek_fixtures::Order::Little ? "le" : "be");
            add(seeds, "dungeon_to_json_" + tag, dungeon_to_json, bytes);
            add(seeds, "dungeon_skproject_" + tag, dungeon_skproject_json, bytes);
        }
    }
    // One sample save (seed 3) is built for each release, and each feeds both save exports.
    for (const auto release : {vek_fixtures::Release::DosRetail, vek_fixtures::Release::MacRetail,
                               vek_fixtures::Release::DosBeta}) {
        const auto bytes = vek_fixtures::sample_save(release, 3).build();
        // The tag is the release's enumerator value as a number, so the names differ only by that
        // digit.
        const std::string tag = std::to_string(static_cast<int>(release));
        add(seeds, "save_to_json_" + tag, save_to_json, bytes);
        add(seeds, "save_info_json_" + tag, save_info_json, bytes);
    }
    // Archives of versions 4 and 5 in both byte orders give four header seeds and four PNG seeds.
    for (const auto order : {vek_fixtures::Order::Little, vek_fixtures::Order::Big}) {
        for (const std::uint16_t version : {std::uint16_t{4}, std::uint16_t{5}}) {
            const auto archive = vek_fixtures::graphics::sample_archive(order, version, 8, 32, 20, version);
            const std::string tag =
                std::to_string(version) + (order == vek_fixtures::Order::Little ? "le" : "be");
            add(seeds, "graphics_header_" + tag, graphics_header_json, archive.bytes);
            // The class bytes of the archive's last image lead the PNG seed, matching the class
            // bytes that follow selector 14, so each seed asks for an image the archive holds.
            const auto [cls1, cls2, cls4] = archive.images.back();
            std::vector<std::uint8_t> keyed = {cls1, cls2, cls4};
            keyed.insert(keyed.end(), archive.bytes.begin(), archive.bytes.end());
            add(seeds, "graphics_png_" + tag, graphics_decode_png, keyed);
        }
    }
    // The same built module feeds both FTL exports.
    const auto module = vek_fixtures::ftl::build_module(vek_fixtures::ftl::sample_module());
    add(seeds, "ftl_info", ftl_info_json, module);
    add(seeds, "ftl_roundtrip", ftl_roundtrip_ok, module);
    add(seeds, "music_detect", music_detect, music_seeds::p41a_module());
    add(seeds, "hmp_to_smf", music_hmp_to_smf, music_seeds::hmp_song());
    add(seeds, "snd_to_wav", music_snd_to_wav, music_seeds::snd_resource());
    add(seeds, "render_mod_wav", music_render_mod_wav, music_seeds::p41a_module());
    add(seeds, "resfork_list_json", resfork_list_json, music_seeds::resource_fork());
    // The extract input is six bytes of key, the four-byte type then the two-byte id, followed by
    // the resource fork.
    std::vector<std::uint8_t> extract(6);
    const std::uint32_t snd_type = 0x736E6420;
    const std::int16_t snd_id = 128;
    // memcpy copies the host representation, so on a little-endian machine the type's lowest byte
    // is written first, in the machine byte order that selector 15 expects.
    std::memcpy(extract.data(), &snd_type, 4);
    std::memcpy(extract.data() + 4, &snd_id, 2);
    const auto fork = music_seeds::resource_fork();
    extract.insert(extract.end(), fork.begin(), fork.end());
    add(seeds, "resfork_extract", resfork_extract, extract);
    // Returns 2 when the argument count is wrong and 1 when a seed file cannot be written.
    return seed_corpus::write_corpus(argc, argv, seeds);
}
