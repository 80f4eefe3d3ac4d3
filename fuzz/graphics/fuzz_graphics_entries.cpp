// The readers of the archive's smaller entries: the input on its own as a
// text, sound, font, creature frame table and object colour table, then as
// an archive whose texts, command strings, sounds, fonts, frame table,
// champions, object colour tables and sprite placements are all read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/archive.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "support/utf8.h"

namespace {

namespace vg = vek_graphics;
using Bytes = std::span<const std::uint8_t>;

// Entries read per kind; every payload is at most 64 KiB, but champions and
// sprites decode images, which are bounded by count instead.
constexpr std::size_t max_entries = 64;
constexpr std::size_t max_champions = 3;
constexpr std::size_t max_sprites = 6;
// Sounds stop after 16 items from iter_sfx, whether each item parsed or not.
constexpr std::size_t max_sounds = 16;

// A failed condition traps, so the fuzzer records the input as a crash.
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// A text that parses must have well-formed runs, and its display string must be valid UTF-8 in
// every language, Shift_JIS included.
void read_text(Bytes payload, vg::Language language) {
    auto text = vg::text::Text::parse(payload, language);
    if (!text) {
        (void)text.error().message();
        return;
    }
    // Runs are never empty and never follow each other.
    bool after_run = false;
    for (const auto& segment : text->segments) {
        const auto* run = segment.bytes();
        check(run == nullptr || (!run->bytes.empty() && !after_run));
        after_run = run != nullptr;
    }
    const vg::CmdString command{text->to_display_string()};
    check(vek::utf8::is_valid(command.text));
    (void)command.label();
    (void)command.experience();
    (void)command.damage();
    (void)command.value("Z");
}

// Every font pixel must be 0 or 1, and the PNG sheet must build for whatever gap the caller gives.
void read_font(Bytes payload, std::uint32_t gap) {
    const auto font = vg::Font::parse(payload);
    if (!font) {
        (void)font.error().message();
        return;
    }
    for (const std::uint8_t pixel : font->pixels())
        check(pixel <= 1);
    check(font->to_png_sheet(gap).has_value());
}

// The whole input is tried as each loose kind, whether or not it also parses as an archive.
void read_loose(Bytes bytes) {
    read_text(bytes, vg::Language::Japanese);
    read_font(bytes, 1);
    if (const auto sfx = vg::Sfx::parse(bytes, true)) (void)sfx->to_wav();
    (void)vg::Sfx::parse_console(bytes);
    if (auto table = vg::CreatureFrameTable::parse(bytes); !table) (void)table.error().message();
    // Remapping through this fixed 64-entry palette must succeed for any table that parses.
    static constexpr std::array<std::uint8_t, 64> palette{};
    if (const auto lut = vg::Lut0e::parse(bytes)) check(lut->remap_palette(palette).has_value());
    (void)vg::PalIrgb(bytes).to_gpl("fuzz");
}

// Each of the first 64 entries is looked up by its own class fields. Entries whose look-up or
// payload is empty are skipped, and the rest are handled by type.
void read_payloads(const vg::Archive& archive) {
    const auto& entries = archive.ent1().entries();
    for (std::size_t i = 0; i < entries.size() && i < max_entries; ++i) {
        const auto& e = entries[i];
        const auto found = archive.find(e.cls1, e.cls2, e.cls3, e.cls4);
        const auto payload = found ? found->payload() : std::nullopt;
        if (!payload) continue;
        switch (e.cls3) {
        case vg::ent1::entry_type::text:
            // Japanese texts decode as Shift_JIS, all others as UTF-8.
            read_text(*payload,
                      (e.cls5 & 0xF0) == 0x20 ? vg::Language::Japanese : vg::Language::unknown(e.cls5));
            break;
        case vg::ent1::entry_type::palette:
            (void)vg::PalIrgb(*payload).to_gpl("fuzz");
            (void)archive.find_image_palette_obj(e.cls1, e.cls2, e.cls4, 3, 1, e.cls6, e.cls5);
            break;
        case vg::ent1::entry_type::object_colour_table:
            (void)archive.object_lut(e.cls4);
            (void)archive.find_object_lut(e.cls4, e.cls6);
            break;
        default:
            // An entry of any other type is read as a font only when its payload has exactly the
            // stored font size. Its gap is cls6 % 8, from 0 to 7.
            if (payload->size() == vg::font::stored_size) read_font(*payload, e.cls6 % 8);
            break;
        }
    }
}

void read_sounds(const vg::Archive& archive) {
    auto sounds = archive.iter_sfx();
    for (std::size_t n = 0; n < max_sounds; ++n) {
        const auto item = sounds.next();
        if (!item) break;
        // A WAV must hold at least the 44-byte header and the body, so a 100-byte body gives at
        // least 144 bytes.
        if (item->sfx) check(item->sfx->to_wav().size() >= 44 + item->sfx->body.size());
    }
}

// Up to three entries with cls1 22, a data table type and cls4 0 are read as champions by cls2. A
// champion that is present must have a UTF-8 name, and command strings are read whatever the
// champion result.
void read_champions(const vg::Archive& archive) {
    std::size_t read = 0;
    for (const auto& e : archive.ent1().entries()) {
        if (read == max_champions) break;
        if (e.cls1 != 22 || e.cls3 != vg::ent1::entry_type::data_table || e.cls4 != 0) continue;
        ++read;
        auto champion = archive.champion(e.cls2);
        if (!champion) {
            (void)champion.error().message();
        } else if (*champion) {
            const auto& stats = (*champion)->stats;
            (void)stats.skill_value_of(vg::champion::BaseSkill::Wizard, 3);
            (void)stats.ability_max_floored();
            check(vek::utf8::is_valid((*champion)->name));
        }
        auto commands = archive.champion_cmd_strings(e.cls2, vg::Language::unknown(e.cls5));
        if (!commands) (void)commands.error().message();
    }
}

// The first six image entries are composed by their data index. Failures and absent images are
// skipped before the sprite queries run.
void read_sprites(const vg::Archive& archive) {
    std::size_t read = 0;
    for (const auto& e : archive.ent1().entries()) {
        if (read == max_sprites) break;
        if (e.cls3 != vg::ent1::entry_type::image) continue;
        ++read;
        auto image = archive.compose_image_at_dbidx(e.data);
        if (!image || !*image) continue;
        (void)archive.sprite_transparent_index(e, **image);
        (void)archive.sprite_offset(e.cls1, e.cls2, e.cls4, **image);
        if (const auto& map = (*image)->colour_map) (void)vg::Palette16(*map).to_indices_text();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    read_loose(input);
    auto archive = vg::Archive::parse(input);
    if (!archive) return 0;
    read_payloads(*archive);
    read_sounds(*archive);
    // The table is reported only when it is present yet holds an error.
    if (auto table = archive->creature_frame_table(); table && !*table) (void)table->error().message();
    read_champions(*archive);
    read_sprites(*archive);
    return 0;
}
