/*
 * Each check compares a save about to be written with how that file would be read back, and each
 * returns the first mismatch as a JsonError naming the document field. check_sections relies on
 * the map table being checked for whole descriptors before its widths are summed.
 * check_stored_bits masks each gameplay record and decodes it again, so a value that needs more
 * bits than its mask stores shows up as a field that changed. check_head_counts runs
 * check_list_counts first and then compares the list lengths with the counts in the stored bit
 * stream's head. check_head_room works from the same counts to find where the re-encoded head
 * ends.
 */
#include "saves/json/rebuild_checks.h"

#include <fmt/format.h>

#include <limits>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/map.h"

namespace vek_saves::json {

Result<void> check_header_variant(const SaveHeader& header, SaveVariant variant) {
    // The header is serialised in the byte order of the requested variant, so detection sees
    // exactly the bytes that will be written. The error carries the two header words that
    // detection reads.
    const auto detected = detect_variant(header.to_bytes(is_big_endian(variant)));
    if (detected == variant) return {};
    return vek::unexpected(
        JsonError::variant_mismatch(variant, header.w_timer_flag, header.unknown_38, detected));
}

// ---- sections ---------------------------------------------------------------

namespace {

constexpr std::size_t max_u16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t max_u8 = std::numeric_limits<std::uint8_t>::max();

// A section of whole `unit_size`-byte units that a header field of at most
// `limit` can count.
Result<void> check_counted(std::string field, std::size_t length, std::size_t unit_size,
                           std::string_view units, std::string header_field, std::size_t limit) {
    // A partial unit is refused before the count limit is checked. For example, a 7-byte obj_list
    // is not whole in 2-byte units, and 131072 bytes make 65536 units, one more than a 16-bit
    // count holds.
    if (length % unit_size != 0)
        return vek::unexpected(JsonError::not_whole(std::move(field), length, unit_size, units));
    if (length / unit_size > limit)
        return vek::unexpected(
            JsonError::too_many(std::move(field), length / unit_size, units, std::move(header_field), limit));
    return {};
}

// The columns of every map of a whole map table, one link word each.
std::size_t map_table_columns(const SaveFile& save) {
    const auto order = vek_dungeon::byte_order_from_big_endian(save.big_endian);
    const std::span<const std::uint8_t> table(save.map_table);
    std::size_t columns = 0;
    // Only complete descriptors are read. check_sections has already refused a table with a
    // partial one, so none is silently dropped here.
    for (std::size_t at = 0; at + vek_dungeon::Map::size <= table.size(); at += vek_dungeon::Map::size)
        columns += vek_dungeon::Map::parse(table.subspan(at), order).value().width();
    return columns;
}

} // namespace

Result<void> check_sections(const SaveFile& save) {
    // This must run before map_table_columns, which parses every descriptor of the table.
    if (auto r = check_counted("map_table", save.map_table.size(), vek_dungeon::Map::size, "map descriptors",
                               "n_maps", max_u8);
        !r)
        return r;
    const std::size_t columns = map_table_columns(save);
    // Each map column takes one 16-bit link word. For example, two maps of widths 10 and 20 give
    // 30 columns, so obj_link_arrays must be exactly 60 bytes.
    if (save.obj_link_arrays.size() != 2 * columns)
        return vek::unexpected(JsonError::link_count(save.obj_link_arrays.size(), columns));
    if (auto r = check_counted("obj_list", save.obj_list.size(), 2, "object ids", "obj_list_size", max_u16);
        !r)
        return r;
    if (auto r = check_counted("text_data", save.text_data.size(), 2, "words", "text_data_size", max_u16); !r)
        return r;
    for (std::size_t c = 0; c < save.raw_record_arrays.arrays.size(); ++c) {
        const std::size_t length = save.raw_record_arrays.arrays[c].size();
        // A category whose record size is 0 has no records to count, so any bytes in its array are
        // refused rather than divided by zero.
        if (record_size(c) == 0) {
            if (length != 0) return vek::unexpected(JsonError::no_records(c, length));
            continue;
        }
        if (auto r = check_counted(fmt::format("raw_record_arrays[{}]", c), length, record_size(c), "records",
                                   fmt::format("n_records[{}]", c), max_u16);
            !r)
            return r;
    }
    // With 1-byte units only the 16-bit length limit can fail here.
    return check_counted("map_data", save.map_data.size(), 1, "bytes", "map_data_size", max_u16);
}

// ---- stored bits ----------------------------------------------------------------

namespace {

struct Difference {
    std::string_view field;
    std::uint64_t value;
    std::uint64_t read_back;
};

// The first field, in declaration order, whose value differs between two
// records of the same fields.
template <class F> std::optional<Difference> first_difference(const F& value, const F& read_back) {
    std::vector<std::uint64_t> back;
    // The read-back record's fields are collected first as 64-bit values in visiting order. The
    // second walk compares them by position, which requires fields() to visit both records in the
    // same order.
    F::fields(read_back, [&back](std::string_view, const auto& field) { back.push_back(field); });
    std::optional<Difference> out;
    std::size_t i = 0;
    F::fields(value, [&](std::string_view name, const auto& field) {
        // Only the first differing field is kept. Later fields are still visited so that the index
        // stays aligned.
        if (!out && field != back[i]) out = Difference{name, field, back[i]};
        ++i;
    });
    return out;
}

// `bytes` with every bit outside `mask` cleared; bytes beyond the mask are cleared too.
template <std::size_t N>
std::array<std::uint8_t, N> masked(std::array<std::uint8_t, N> bytes, std::span<const std::uint8_t> mask) {
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = i < mask.size() ? static_cast<std::uint8_t>(bytes[i] & mask[i]) : 0;
    return bytes;
}

// The prefix is joined directly to the field name, so callers pass it with a trailing dot, as in
// "savegamebuffer.".
template <class F> Result<void> fields_fit(std::string_view prefix, const F& value, const F& read_back) {
    if (const auto d = first_difference(value, read_back))
        return vek::unexpected(
            JsonError::lost_bits(fmt::format("{}{}", prefix, d->field), d->value, d->read_back));
    return {};
}

// The statistic written from the document whose word holds record byte
// `at`, if any; "heroflag" is not written, its bytes are those of "raw".
std::optional<std::pair<std::string_view, std::size_t>> stat_at(std::size_t at, const hero::StatPlaces& p) {
    const std::pair<std::string_view, std::size_t> stats[] = {{"cur_hp", p.cur_hp},
                                                              {"max_hp", p.max_hp},
                                                              {"cur_stamina", p.cur_stamina},
                                                              {"max_stamina", p.max_stamina},
                                                              {"cur_mp", p.cur_mp},
                                                              {"max_mp", p.max_mp},
                                                              {"food", p.food},
                                                              {"water", p.water}};
    for (const auto& stat : stats) {
        // Each statistic is a 16-bit word occupying two bytes. For example, if cur_hp is placed at
        // 20, both byte 20 and byte 21 are reported as cur_hp.
        if (at == stat.second || at == stat.second + 1) return stat;
    }
    return std::nullopt;
}

// A champion byte outside its mask, named as the document names it: a
// statistic (shown as its word), a name byte, or a byte of "raw".
JsonError champion_lost_bits(std::size_t index, std::size_t at, const hero::Champion& champion,
                             const hero::Champion& back) {
    // Statistics are matched before the name ranges, so a lost bit inside a statistic is shown as
    // its whole word rather than as a raw byte.
    if (const auto stat = stat_at(at, hero::stat_places(champion.big_endian))) {
        return JsonError::lost_bits(fmt::format("champions[{}].{}", index, stat->first),
                                    champion.word_at(stat->second), back.word_at(stat->second));
    }
    std::string name;
    // Bytes below name2_at are reported as name1 indices. Bytes inside name2 are reported relative
    // to its start, and everything after it by its record offset in "raw".
    if (at < hero::Champion::name2_at) {
        name = fmt::format("champions[{}].name1[{}]", index, at);
    } else if (at < hero::Champion::name2_at + hero::Champion::name2_size) {
        name = fmt::format("champions[{}].name2[{}]", index, at - hero::Champion::name2_at);
    } else {
        name = fmt::format("champions[{}].raw[{}]", index, at);
    }
    return JsonError::lost_bits(std::move(name), champion.raw[at], back.raw[at]);
}

Result<void> champion_fits(std::size_t index, const hero::Champion& champion, bool beta) {
    // The beta mask is a single table, while the other layouts choose their mask by the champion's
    // byte order.
    const std::span<const std::uint8_t> mask = beta ? std::span<const std::uint8_t>(hero::champion_beta_mask)
                                                    : hero::champion_mask(champion.big_endian);
    hero::Champion back = champion;
    back.raw = masked(champion.raw, mask);
    // The record is scanned byte by byte, so the lowest offset that loses bits is the one
    // reported.
    for (std::size_t at = 0; at < hero::Champion::size; ++at) {
        if (back.raw[at] != champion.raw[at])
            return vek::unexpected(champion_lost_bits(index, at, champion, back));
    }
    return {};
}

} // namespace

Result<void> check_stored_bits(const GameplaySections& gameplay, bool beta) {
    const SaveGameBuffer& sgb = gameplay.savegamebuffer;
    const std::span<const std::uint8_t> sgb_mask =
        beta ? std::span<const std::uint8_t>(savegamebuffer_beta_mask)
             : std::span<const std::uint8_t>(savegamebuffer_mask);
    const auto sgb_back =
        SaveGameBuffer::from_decoded_bytes(masked(sgb.as_bytes(), sgb_mask), sgb.big_endian).value();
    // The checks run in the order savegamebuffer, champions, effects, timers, and the first
    // failure stops the rest.
    if (auto r = fields_fit<SgbFields>("savegamebuffer.", sgb, sgb_back); !r) return r;

    for (std::size_t i = 0; i < gameplay.champions.size(); ++i) {
        if (auto r = champion_fits(i, gameplay.champions[i], beta); !r) return r;
    }

    const std::span<const std::uint8_t> effects_mask_used =
        beta ? std::span<const std::uint8_t>(effects_beta_mask) : std::span<const std::uint8_t>(effects_mask);
    const auto effects_back =
        SaveEffects::from_decoded_bytes(masked(gameplay.effects.as_bytes(), effects_mask_used)).value();
    if (auto r = fields_fit<EffectsFields>("effects.", gameplay.effects, effects_back); !r) return r;

    for (std::size_t i = 0; i < gameplay.timers.size(); ++i) {
        const Timer& t = gameplay.timers[i];
        // Timers use the same mask whether or not the save is beta.
        const auto back = Timer::from_decoded_bytes(masked(t.as_bytes(), timer_mask), t.big_endian).value();
        if (auto r = fields_fit<TimerFields>(fmt::format("timers[{}].", i), t, back); !r) return r;
    }
    return {};
}

// ---- head counts ----------------------------------------------------------------

namespace {

Result<void> count_is(std::string field, std::size_t length, std::string what, std::size_t count) {
    if (length == count) return {};
    return vek::unexpected(JsonError::count_mismatch(std::move(field), length, std::move(what), count));
}

} // namespace

Result<void> check_list_counts(const GameplaySections& gameplay) {
    const SaveGameBuffer& sgb = gameplay.savegamebuffer;
    // The expected counts come from the document's own game-state block, as the error texts
    // describe: heros_in_party_raw & 7 for champions and timer_count_raw & 0x1FF for timers.
    if (auto r = count_is("champions", gameplay.champions.size(), "savegamebuffer.heros_in_party_raw & 7",
                          GameplaySections::champion_count(sgb));
        !r)
        return r;
    return count_is("timers", gameplay.timers.size(), "savegamebuffer.timer_count_raw & 0x1FF",
                    GameplaySections::timer_count(sgb));
}

Result<void> check_head_counts(const GameplaySections& gameplay, const SaveFile& save, bool beta) {
    if (auto r = check_list_counts(gameplay); !r) return r;
    const std::size_t champions = gameplay.champions.size();
    const std::size_t timers = gameplay.timers.size();

    // A stored stream too short for its game-state block is left to the
    // re-encode, which reports that the stream ends before the new head.
    const auto stored = save.stored_stream();
    // The head is decoded from the stored stream, without the flush byte, in the layout matching
    // the header. Its counts must equal the document's so that the re-encoded head has the same
    // length as the stored one.
    const auto head = beta ? SaveGameBuffer::decode_from_suppression_beta(stored)
                           : SaveGameBuffer::decode_from_suppression(stored, save.big_endian);
    if (!head) return {};
    if (auto r = count_is("champions", champions, "the champion count of the stored bit stream's head",
                          GameplaySections::champion_count(head->first));
        !r)
        return r;
    return count_is("timers", timers, "the timer count of the stored bit stream's head",
                    GameplaySections::timer_count(head->first));
}

Result<void> check_head_room(const GameplaySections& gameplay, const SaveFile& save, bool beta) {
    const std::uint64_t head =
        GameplaySections::head_bits(beta, gameplay.champions.size(), gameplay.timers.size());
    const std::uint64_t stream_bits = 8 * std::uint64_t{save.bitstream.size()};
    // Only a head ending inside the flush byte is refused. For example, with a 100-byte stream
    // (800 bits), a head of 800 bits passes and one of 805 bits is refused. A head of 809 bits
    // passes here and is left to the re-encode.
    if (head <= stream_bits || head > stream_bits + 8) return {};
    return vek::unexpected(JsonError::head_in_flush_byte(save.bitstream.size(), head));
}

} // namespace vek_saves::json
