// ENT1, the graphics archive's directory: a big-endian list of 8-byte entries
// (whatever the archive's own byte order), each naming one payload of the
// archive, or carrying a 16-bit value inline, under six class bytes. Entries
// are found by their first four class bytes; when a key repeats, the entry
// that stands last in the directory wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/category.h"
#include "graphics/error.h"
#include "graphics/key_index.h"
#include "support/binio/endian.h"

namespace vek_graphics::ent1 {

// The entry types (third class byte) that the component reads.
namespace entry_type {
inline constexpr std::uint8_t image = 1;
inline constexpr std::uint8_t sound = 2;
inline constexpr std::uint8_t text = 5;
inline constexpr std::uint8_t frame_table = 7;
inline constexpr std::uint8_t data_table = 8;
inline constexpr std::uint8_t palette = 9;
// Types 11 and 12 carry their 16-bit value inline instead of naming a payload.
inline constexpr std::uint8_t inline_word = 11;
inline constexpr std::uint8_t image_offset = 12;
inline constexpr std::uint8_t object_colour_table = 14;
} // namespace entry_type

constexpr bool is_inline_type(std::uint8_t cls3) {
    return cls3 == entry_type::inline_word || cls3 == entry_type::image_offset;
}

// An entry key: cls1 (category), cls2 (item), cls3 (entry type), cls4 (sub-index).
using EntryKey = std::array<std::uint8_t, 4>;

constexpr std::uint32_t pack_key(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3, std::uint8_t cls4) {
    return std::uint32_t{cls1} << 24 | std::uint32_t{cls2} << 16 | std::uint32_t{cls3} << 8 | cls4;
}

// One (letter, width) pair declaring the shape of an entry field.
struct TypeHeader {
    std::uint8_t letter = 0;
    std::uint8_t width = 0;

    static constexpr std::string_view record_name = "TypeHeader";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("letter", self.letter);
        visit("width", self.width);
    }
    bool operator==(const TypeHeader&) const = default;
};

// The only accepted shape: T1 I1 D1 S1 F1 G1 P2, the layout of GraphicFileEntry.
inline constexpr std::array<TypeHeader, 7> accepted_layout = {
    TypeHeader{'T', 1}, TypeHeader{'I', 1}, TypeHeader{'D', 1}, TypeHeader{'S', 1},
    TypeHeader{'F', 1}, TypeHeader{'G', 1}, TypeHeader{'P', 2},
};

struct GraphicFileEntry {
    // Category (see category_of_cls1).
    std::uint8_t cls1 = 0;
    // Item index within the category.
    std::uint8_t cls2 = 0;
    // Entry type (entry_type).
    std::uint8_t cls3 = 0;
    // Sub-index within the item.
    std::uint8_t cls4 = 0;
    // The language in the high nibble; the low nibble is not interpreted.
    std::uint8_t cls5 = 0;
    // Kept, never interpreted.
    std::uint8_t cls6 = 0;
    // The inline value of types 11 and 12, else the payload index.
    std::uint16_t data = 0;

    static constexpr std::size_t size = 8;
    static constexpr std::string_view record_name = "GraphicFileEntry";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("cls1", self.cls1);
        visit("cls2", self.cls2);
        visit("cls3", self.cls3);
        visit("cls4", self.cls4);
        visit("cls5", self.cls5);
        visit("cls6", self.cls6);
        visit("data", self.data);
    }

    EntryKey key() const { return {cls1, cls2, cls3, cls4}; }
    std::optional<category::Category> category() const { return category::category_of_cls1(cls1); }
    bool operator==(const GraphicFileEntry&) const = default;
};

// The directory as read.
struct Ent1Raw {
    std::uint16_t n_raw_entries = 0;
    std::uint16_t n_type_headers = 0;
    std::vector<TypeHeader> type_headers;
    // In directory order.
    std::vector<GraphicFileEntry> entries;
};

// The language selector of the language-aware look-up. Each variant selects
// a high nibble of cls5; Unknown carries a raw cls5 value and selects its high
// nibble, a value below 16 selecting as Untranslated.
class Language {
public:
    enum Kind : std::uint8_t {
        Untranslated,
        UntranslatedPcFamily,
        English,
        German,
        French,
        Japanese,
        Unknown
    };

    constexpr Language(Kind kind) : kind_(kind) {}
    static constexpr Language unknown(std::uint8_t cls5) { return Language(Unknown, cls5); }

    constexpr Kind kind() const { return kind_; }
    // The raw cls5 value of Unknown, else 0.
    constexpr std::uint8_t unknown_value() const { return value_; }
    // The high nibble selected (as cls5 & 0xF0), or nothing for the untranslated selection.
    std::optional<std::uint8_t> target_nibble() const;

    bool operator==(const Language&) const = default;

private:
    constexpr Language(Kind kind, std::uint8_t value) : kind_(kind), value_(value) {}
    Kind kind_;
    std::uint8_t value_ = 0;
};

// "English", or "Unknown(7)" for Unknown carrying 7.
std::string to_string(Language language);

class Ent1 {
public:
    // Reads the directory payload; bytes after the last entry are ignored.
    static Result<Ent1> parse(std::span<const std::uint8_t> bytes);

    const Ent1Raw& raw() const { return raw_; }
    const std::vector<GraphicFileEntry>& entries() const { return raw_.entries; }

    // The last entry with the key, or nullptr. The language nibble plays no part.
    const GraphicFileEntry* find(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                 std::uint8_t cls4) const;
    // The last entry with the key in the language, else the last untranslated
    // one (cls5 below 16), else nullptr; other languages are never returned.
    const GraphicFileEntry* find_in_language(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                             std::uint8_t cls4, Language language) const;

private:
    explicit Ent1(Ent1Raw raw);

    // The last entry with the key whose cls5 passes `accept`, or nullptr.
    template <class Accept> const GraphicFileEntry* find_last(std::uint32_t key, Accept accept) const;

    Ent1Raw raw_;
    KeyIndex index_;
};

} // namespace vek_graphics::ent1

namespace vek_graphics {
using ent1::Ent1;
using ent1::EntryKey;
using ent1::GraphicFileEntry;
using ent1::Language;
} // namespace vek_graphics
