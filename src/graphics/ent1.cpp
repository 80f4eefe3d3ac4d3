/*
 * Reads the ENT1 directory and answers key look-ups on it. Parse checks the magic, reads the two
 * big-endian counts (entries first, then type headers), reads the header list and then the entry
 * list, and only then compares the headers with accepted_layout. The private constructor builds
 * index_ from each entry's packed key in directory order, so an index position is also a position
 * in raw_.entries. The look-ups go through index_, and the language-aware one first filters cls5
 * by the nibble that Language::target_nibble selects.
 */
#include "graphics/ent1.h"

#include <algorithm>

#include <fmt/format.h>

#include "support/binio/reader.h"

namespace vek_graphics::ent1 {

namespace {

using vek_binio::Endian;
using vek_binio::Reader;
using vek_binio::ReadError;

constexpr std::array<std::uint8_t, 2> ent1_magic = {0x80, 0x01};
constexpr std::string_view raw_record = "Ent1Raw";

// Adds the field name and the record name to the reader's error before wrapping it as a
// RecordParse error, so a short directory names the list or count it stopped in.
Error in_field(ReadError error, std::string_view field) {
    error.add_context(field, raw_record);
    return Error::record_parse(std::move(error));
}

// The count fields, steps 2 and 3 of the read.
Result<std::uint16_t> read_count(Reader& r, std::string_view field) {
    auto value = r.u16(Endian::Big);
    if (!value) return vek::unexpected(in_field(std::move(value).error(), field));
    return *value;
}

// The type headers and the entries, each a list of records with its own
// context line inside the list's.
template <class T> Result<std::vector<T>> read_list(Reader& r, std::size_t count, std::string_view field) {
    auto list = vek_binio::read_array<T>(r, count, Endian::Big);
    if (!list) return vek::unexpected(in_field(std::move(list).error(), field));
    return std::move(*list);
}

} // namespace

// Unknown keeps only the high nibble, so Unknown(0x37) selects 0x30, the same entries as German,
// while Unknown(7) selects nothing and so behaves as Untranslated.
std::optional<std::uint8_t> Language::target_nibble() const {
    switch (kind_) {
    case Untranslated:
        return std::nullopt;
    case UntranslatedPcFamily:
        return 0xF0;
    case English:
        return 0x10;
    case German:
        return 0x30;
    case French:
        return 0x40;
    case Japanese:
        return 0x20;
    case Unknown:
        if (value_ < 16) return std::nullopt;
        return static_cast<std::uint8_t>(value_ & 0xF0);
    }
    // Reached only if kind_ holds a value outside the enum.
    vek::fail_internal("unknown Language kind");
}

std::string to_string(Language language) {
    switch (language.kind()) {
    case Language::Untranslated:
        return "Untranslated";
    case Language::UntranslatedPcFamily:
        return "UntranslatedPcFamily";
    case Language::English:
        return "English";
    case Language::German:
        return "German";
    case Language::French:
        return "French";
    case Language::Japanese:
        return "Japanese";
    case Language::Unknown:
        return fmt::format("Unknown({})", language.unknown_value());
    }
    vek::fail_internal("unknown Language kind");
}

// For example, cls bytes (1, 0, 7, 10) pack to 0x0100070A. Pushing keys in entry order keeps index
// position i tied to raw_.entries[i].
Ent1::Ent1(Ent1Raw raw) : raw_(std::move(raw)) {
    std::vector<std::uint32_t> keys;
    keys.reserve(raw_.entries.size());
    for (const auto& e : raw_.entries)
        keys.push_back(pack_key(e.cls1, e.cls2, e.cls3, e.cls4));
    index_ = KeyIndex(keys);
}

Result<Ent1> Ent1::parse(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    // A wrong magic stops the read before any count is taken.
    if (auto magic = r.magic(ent1_magic); !magic) return vek::unexpected(Error::record_parse(magic.error()));

    Ent1Raw raw;
    // The counts are stored entries-first, but the lists are stored headers-first, so each count
    // is kept until its list is read.
    auto n_raw_entries = read_count(r, "n_raw_entries");
    if (!n_raw_entries) return vek::unexpected(std::move(n_raw_entries).error());
    raw.n_raw_entries = *n_raw_entries;
    auto n_type_headers = read_count(r, "n_type_headers");
    if (!n_type_headers) return vek::unexpected(std::move(n_type_headers).error());
    raw.n_type_headers = *n_type_headers;

    auto type_headers = read_list<TypeHeader>(r, raw.n_type_headers, "type_headers");
    if (!type_headers) return vek::unexpected(std::move(type_headers).error());
    raw.type_headers = std::move(*type_headers);
    auto entries = read_list<GraphicFileEntry>(r, raw.n_raw_entries, "entries");
    if (!entries) return vek::unexpected(std::move(entries).error());
    raw.entries = std::move(*entries);

    // The shape is checked only once the whole directory was read, so a
    // short directory is reported before a wrong shape.
    if (!std::equal(raw.type_headers.begin(), raw.type_headers.end(), accepted_layout.begin(),
                    accepted_layout.end())) {
        // Every stored pair is reported, not only the first that differs; a header list of the
        // right shape but the wrong length fails too.
        std::vector<Error::LayoutPair> pairs;
        pairs.reserve(raw.type_headers.size());
        for (const auto& h : raw.type_headers)
            pairs.emplace_back(h.letter, h.width);
        return vek::unexpected(Error::layout(std::move(pairs)));
    }
    return Ent1(std::move(raw));
}

// Visits the positions index_ yields for the key, starting from last and stepping with previous,
// and returns the first entry whose cls5 is accepted.
template <class Accept> const GraphicFileEntry* Ent1::find_last(std::uint32_t key, Accept accept) const {
    for (auto at = index_.last(key); at; at = index_.previous(*at)) {
        const GraphicFileEntry& e = raw_.entries.at(*at);
        if (accept(e.cls5)) return &e;
    }
    return nullptr;
}

const GraphicFileEntry* Ent1::find(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                   std::uint8_t cls4) const {
    // cls5 is not consulted, so a language variant can be returned.
    const auto at = index_.last(pack_key(cls1, cls2, cls3, cls4));
    return at ? &raw_.entries.at(*at) : nullptr;
}

const GraphicFileEntry* Ent1::find_in_language(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                               std::uint8_t cls4, Language language) const {
    const std::uint32_t key = pack_key(cls1, cls2, cls3, cls4);
    // For English the first pass accepts cls5 0x12, since 0x12 & 0xF0 is 0x10. A selection with no
    // nibble skips this pass, and a first pass that finds nothing falls through to the
    // untranslated search.
    if (const auto target = language.target_nibble()) {
        const auto found = find_last(key, [&](std::uint8_t cls5) { return (cls5 & 0xF0) == *target; });
        if (found != nullptr) return found;
    }
    // Accepts only cls5 values 0 to 15, so entries of other languages never come back from here.
    return find_last(key, [](std::uint8_t cls5) { return cls5 < 16; });
}

} // namespace vek_graphics::ent1
