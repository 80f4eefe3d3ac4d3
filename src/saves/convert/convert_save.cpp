#include "saves/convert/convert_save.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "dungeon/record_io.h"
#include "saves/convert/transcode.h"
#include "saves/linkage.h"
#include "saves/records/tile_chains.h"
#include "saves/records/tile_walker.h"
#include "support/checked.h"

namespace vek_saves::convert {

namespace {

// Without `force` a DOS target takes at most 16 timers, although the refusal
// names the engine's table of 50; 256 and more do not fit the DOS save's
// 8-bit count at all.
constexpr std::size_t dos_timer_refused_from = 17;
constexpr std::size_t dos_timer_count_overflow = 256;
// The largest timer count each release's save holds.
constexpr std::size_t dos_max_timer_count = 255;
constexpr std::size_t mac_max_timer_count = 511;
// unknown_38 of a Macintosh retail save header.
constexpr std::uint16_t mac_unknown_38 = 0;
// A tile byte's has-objects flag.
constexpr std::uint8_t tile_object_flag = 0x10;
// Timers of these types carry a linked actuator chain in the record stream.
constexpr std::uint8_t timer_link_type_a = 60;
constexpr std::uint8_t timer_link_type_b = 61;

// Where a map's tiles lie in the save's map data and how they are laid out.
struct MapSummary {
    std::size_t offset;
    std::size_t width;
    std::size_t height;
};

// One summary per whole 16-byte entry of the save's map table that reads.
std::vector<MapSummary> map_summary(std::span<const std::uint8_t> map_table, bool big_endian) {
    std::vector<MapSummary> out;
    const auto order = vek_dungeon::byte_order_from_big_endian(big_endian);
    for (std::size_t at = 0; map_table.size() - at >= vek_dungeon::Map::size; at += vek_dungeon::Map::size) {
        auto map =
            vek_dungeon::parse_record<vek_dungeon::Map>(map_table.subspan(at, vek_dungeon::Map::size), order);
        if (!map) continue;
        out.push_back({map->map_offset, map->width(), map->height()});
    }
    return out;
}

// The column links and with them the object list of the save are laid out
// by its maps' widths, which the conversion cannot change: the
// target dungeon must have as many maps, each as wide.
std::optional<ConvertError> map_layout_error(const std::vector<MapSummary>& summary,
                                             const vek_dungeon::DungeonMapInfo& map_info,
                                             std::span<const vek_dungeon::Map> maps) {
    for (const std::size_t target_maps : {map_info.size(), maps.size()}) {
        if (target_maps != summary.size())
            return ConvertError::map_count_mismatch(summary.size(), target_maps);
    }
    for (std::size_t i = 0; i < summary.size(); ++i) {
        for (const std::size_t target_width :
             {std::size_t{map_info[i].width}, std::size_t{maps[i].width()}}) {
            if (target_width != summary[i].width)
                return ConvertError::map_width_mismatch(i, summary[i].width, target_width);
        }
    }
    return std::nullopt;
}

bool same_geometry(const MapSummary& source, const vek_dungeon::MapInfo& target) {
    return source.width == target.width && source.height == target.height;
}

bool any_height_changes(const std::vector<MapSummary>& summary, const vek_dungeon::DungeonMapInfo& map_info) {
    const std::size_t n = std::min(summary.size(), map_info.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!same_geometry(summary[i], map_info[i])) return true;
    }
    return false;
}

void append_range(Bytes& out, const Bytes& from, std::size_t begin, std::size_t end) {
    begin = std::min(begin, from.size());
    end = std::min(end, from.size());
    if (begin < end)
        out.insert(out.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
                   from.begin() + static_cast<std::ptrdiff_t>(end));
}

// The tile of a target body that fills a row the source column did not
// have, its object flag cleared (its objects are not in the save); 0 where
// the body has no such tile.
std::uint8_t new_row_tile(std::span<const vek_dungeon::MapBody> bodies, std::size_t map, std::size_t at) {
    if (map >= bodies.size() || at >= bodies[map].tiles.size()) return 0;
    return static_cast<std::uint8_t>(bodies[map].tiles[at] & ~tile_object_flag);
}

// The map data with each map whose size changed laid out for the target's
// height: a column keeps its first rows and takes the target body's tiles
// for the rows it gains; everything between and after the maps is kept.
Bytes rebuild_map_data(const Bytes& old, const std::vector<MapSummary>& summary,
                       const vek_dungeon::DungeonMapInfo& map_info,
                       std::span<const vek_dungeon::MapBody> bodies) {
    Bytes out;
    out.reserve(old.size());
    std::size_t c = 0;
    const std::size_t n = std::min(summary.size(), map_info.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto [o, w, h] = summary[i];
        const std::size_t tw = map_info[i].width;
        const std::size_t th = map_info[i].height;
        if (w == tw && h == th) continue;
        if (c < o) append_range(out, old, c, o);
        const std::size_t end = o + w * h;
        c = end;
        if (w != tw || end > old.size()) continue;
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t column = o + x * h;
            append_range(out, old, column, column + std::min(h, th));
            for (std::size_t y = h; y < th; ++y)
                out.push_back(new_row_tile(bodies, i, vek::add_or_fail(x * th, y)));
        }
    }
    append_range(out, old, c, old.size());
    return out;
}

// The tile chains laid out for the target's heights: a column keeps the
// chains of the rows it keeps, gains an empty chain for each row it gains
// and drops those of the rows cut off. A source column beyond the target's
// width gives its chains to nothing (they are skipped, not handed to the
// next map); the maps' widths agree whenever this runs. A gained tile whose
// type codes floor bits (`walker` holds the converted save) holds floor bits
// 0: the re-encode stores them and the converted save reads them back.
std::vector<TileChain> rebuild_tile_chains(const std::vector<TileChain>& old,
                                           const std::vector<MapSummary>& summary,
                                           const vek_dungeon::DungeonMapInfo& map_info,
                                           const TileChainWalker& walker) {
    std::vector<TileChain> out;
    std::size_t j = 0;
    const std::size_t n = std::min(summary.size(), map_info.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t w = summary[i].width;
        const std::size_t h = summary[i].height;
        const std::size_t tw = map_info[i].width;
        const std::size_t th = map_info[i].height;
        for (std::size_t x = 0; x < std::min(w, tw); ++x) {
            for (std::size_t y = 0; y < th; ++y) {
                if (y < h) {
                    if (j < old.size()) out.push_back(old[j++]);
                    continue;
                }
                TileChain added;
                added.map_index = i;
                added.tile_x = static_cast<std::uint16_t>(x);
                added.tile_y = static_cast<std::uint16_t>(y);
                if (coded_floor_mask(walker, i, added.tile_x, added.tile_y)) added.floor_bits = 0;
                out.push_back(std::move(added));
            }
            if (h > th) j += h - th;
        }
        if (w > tw) j += (w - tw) * h;
    }
    return out;
}

// The objects of a record stream that was never decoded (or holds no tile
// chains, which the re-encoder then does not write) stay in the stored
// stream as they were coded, copied from where the new head ends: they can
// follow neither a change of byte order nor one of the map heights, nor a
// head shortened by a cut timer list.
bool record_stream_carried(const SaveFileFull& full) {
    if (full.record_stream_state == RecordStreamState::Partial) return true; // the re-encoder refuses it
    return full.record_stream_state == RecordStreamState::Whole && !full.record_stream.tile_chains.empty();
}

bool links_a_chain(const Timer& timer) {
    return timer.ttype == timer_link_type_a || timer.ttype == timer_link_type_b;
}

// The number of timers the target's save holds of `timers`.
std::size_t kept_timer_count(std::size_t timers, bool to_big) {
    return std::min(timers, to_big ? mac_max_timer_count : dos_max_timer_count);
}

// The timer count the target's save holds, and the timer list and its
// actuator links cut to it so that the count and the list agree.
void clamp_timers(SaveFileFull& out, bool to_big) {
    auto& timers = out.gameplay.timers;
    const std::size_t count = kept_timer_count(timers.size(), to_big);
    out.gameplay.savegamebuffer.timer_count_raw = static_cast<std::uint16_t>(count);
    if (timers.size() <= count) return;
    timers.resize(count);
    const auto linked = static_cast<std::size_t>(std::count_if(timers.begin(), timers.end(), links_a_chain));
    auto& links = out.record_stream.timer_actuator_links;
    if (links.size() > linked) links.resize(linked);
}

// The converted file must split into the sections it was written from, and
// its object index must agree with its tiles in the target's geometry.
std::optional<ConvertError> read_back_error(std::span<const std::uint8_t> bytes, const SaveFile& written,
                                            const vek_dungeon::DungeonMapInfo& map_info) {
    auto read = SaveFile::parse(bytes, written.big_endian);
    if (!read) return ConvertError::not_read_back(read.error().message());
    if (auto mismatch = section_mismatch(*read, written))
        return ConvertError::not_read_back(mismatch->text());
    if (auto valid = validate_linkage(*read, map_info); !valid)
        return ConvertError::linkage_invalid(std::move(valid).error());
    return std::nullopt;
}

} // namespace

const std::array<ChampionLayoutRow, 17> champion_layout = {{
    {0, 0, 48, 1},
    {50, 48, 2, 2},
    {52, 50, 2, 2},
    {54, 52, 2, 2},
    {56, 54, 2, 2},
    {58, 56, 2, 2},
    {60, 58, 2, 2},
    {62, 60, 2, 2},
    {64, 62, 2, 2},
    {66, 64, 2, 1},
    {68, 66, 2, 2},
    {70, 68, 2, 2},
    {74, 72, 14, 1},
    {88, 86, 7, 1},
    {95, 94, 80, 4},
    {257, 176, 1, 1},
    {258, 177, 1, 1},
}};

std::array<std::uint8_t, hero::Champion::size>
rebuild_champion(const std::array<std::uint8_t, hero::Champion::size>& raw, bool from_big) {
    std::array<std::uint8_t, hero::Champion::size> out{};
    for (const ChampionLayoutRow& row : champion_layout) {
        const std::size_t from = from_big ? row.mac_offset : row.dos_offset;
        const std::size_t to = from_big ? row.dos_offset : row.mac_offset;
        for (std::size_t element = 0; element < row.length; element += row.element_width) {
            for (std::size_t k = 0; k < row.element_width; ++k)
                out.at(to + element + k) = raw.at(from + element + (row.element_width - 1 - k));
        }
    }
    return out;
}

ConvertResult<std::vector<std::uint8_t>> convert_save(const SaveFileFull& full, SaveVariant target,
                                                      const vek_dungeon::DungeonMapInfo& map_info,
                                                      std::span<const vek_dungeon::Map> maps,
                                                      std::span<const vek_dungeon::MapBody> bodies,
                                                      const vek_graphics::Archive* archive, bool force) {
    const SaveFile& source = full.save;
    if (source.header.is_beta()) return vek::unexpected(ConvertError::beta_source());
    if (target == SaveVariant::DosBetaV09) return vek::unexpected(ConvertError::unsupported_variant());
    const std::size_t k = full.gameplay.timers.size();
    const bool checks_timers = target == SaveVariant::DosRetail && !force;
    if (checks_timers && k >= dos_timer_count_overflow)
        return vek::unexpected(ConvertError::timer_count_overflow(k));
    if (checks_timers && k >= dos_timer_refused_from)
        return vek::unexpected(ConvertError::too_many_timers(k, ConvertError::dos_timer_table_size));

    const bool from_big = source.big_endian;
    const bool to_big = is_big_endian(target);
    const std::vector<MapSummary> summary = map_summary(source.map_table, from_big);
    if (auto e = map_layout_error(summary, map_info, maps)) return vek::unexpected(std::move(*e));
    const bool heights_change = any_height_changes(summary, map_info);
    const bool timers_cut = kept_timer_count(k, to_big) < k;
    if ((from_big != to_big || heights_change || timers_cut) && !record_stream_carried(full))
        return vek::unexpected(ConvertError::record_stream_not_decoded());

    SaveFileFull out = full;
    SaveFile& save = out.save;
    save.map_table.clear();
    for (const vek_dungeon::Map& map : maps) {
        const Bytes entry =
            vek_dungeon::record_to_bytes(map, vek_dungeon::byte_order_from_big_endian(to_big));
        save.map_table.insert(save.map_table.end(), entry.begin(), entry.end());
    }
    save.obj_link_arrays = transcode_u16_array(save.obj_link_arrays, from_big, to_big);
    save.obj_list = transcode_u16_array(save.obj_list, from_big, to_big);
    save.text_data = transcode_u16_array(save.text_data, from_big, to_big);
    auto arrays = transcode_record_arrays(save.raw_record_arrays, from_big, to_big);
    if (!arrays) return vek::unexpected(ConvertError::message_text(std::move(arrays).error()));
    save.raw_record_arrays = std::move(*arrays);

    if (heights_change) {
        save.map_data = rebuild_map_data(save.map_data, summary, map_info, bodies);
        const TileChainWalker walker(save.obj_link_arrays, save.obj_list, save.raw_record_arrays, to_big,
                                     save.save_map_info(map_info));
        out.record_stream.tile_chains =
            rebuild_tile_chains(out.record_stream.tile_chains, summary, map_info, walker);
    }
    // The whole stored stream lies behind the new record stream: nothing of
    // the source's is spliced after it.
    out.record_stream.phase7_end_bit = 8 * (std::uint64_t{save.bitstream.size()} + 1);

    for (hero::Champion& champion : out.gameplay.champions) {
        if (from_big != to_big) champion.raw = rebuild_champion(champion.raw, from_big);
        champion.big_endian = to_big;
    }
    clamp_timers(out, to_big);
    out.gameplay.savegamebuffer.big_endian = to_big;
    for (Timer& timer : out.gameplay.timers)
        timer.big_endian = to_big;
    save.big_endian = to_big;
    // Detection takes a save for the Macintosh release only with this value.
    if (to_big) {
        save.header.unknown_38 = mac_unknown_38;
        out.header.unknown_38 = mac_unknown_38;
    }

    if (auto r = transcode_record_stream_objects(out.record_stream, from_big, to_big); !r)
        return vek::unexpected(std::move(r).error());

    auto bytes = out.to_bytes_from_fields(map_info, archive);
    if (!bytes) return vek::unexpected(ConvertError::message_text("re-encode: " + bytes.error().message()));
    if (auto e = read_back_error(*bytes, save, map_info)) return vek::unexpected(std::move(*e));
    return std::move(*bytes);
}

} // namespace vek_saves::convert
