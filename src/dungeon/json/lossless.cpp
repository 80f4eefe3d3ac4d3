/*
 * Converts a parsed dungeon to a JSON document and back to file bytes. from_dungeon copies every
 * owned section and stores the tile-data block from the input as a base64 seed. reconstruct
 * validates the document, rebuilds a Dungeon over a scratch input that holds the seed at the block
 * start, writes it, and checks that no later map body changed an earlier one's bytes.
 * reconstruct_readable also requires the result to pass byte-order detection. JsonError carries
 * each failure and builds its message from the fields its kind stores.
 */
#include "dungeon/json/lossless.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <utility>

#include "dungeon/detect.h"
#include "support/base64.h"
#include "support/internal_failure.h"
#include "support/json/record.h"
#include "support/text/quote.h"

namespace vek_dungeon::json::lossless {

// ---- errors ---------------------------------------------------------------

JsonError JsonError::base64_decode(const vek::base64::Error& error) {
    JsonError e(Kind::Base64Decode);
    // Because the inner error is held by a shared pointer, copies of this JsonError share one
    // inner error.
    e.inner_ = std::make_shared<const vek::base64::Error>(error);
    return e;
}

JsonError JsonError::json(const vek::json::Error& error) {
    JsonError e(Kind::Json);
    e.inner_ = std::make_shared<const vek::json::Error>(error);
    return e;
}

JsonError JsonError::wrong_format_tag(std::string_view tag) {
    JsonError e(Kind::WrongFormatTag);
    // The tag is stored quoted, and message() prints it after "wrong format tag: ".
    e.text_ = vek::text::quote_input(tag);
    return e;
}

JsonError JsonError::length_mismatch(std::string_view what, std::size_t expected, std::size_t got) {
    JsonError e(Kind::LengthMismatch);
    e.text_ = what;
    e.a_ = expected;
    e.b_ = got;
    return e;
}

JsonError JsonError::too_large(std::string_view what, std::size_t value, std::size_t limit) {
    JsonError e(Kind::TooLarge);
    e.text_ = what;
    e.a_ = value;
    e.b_ = limit;
    return e;
}

JsonError JsonError::map_body_outside_seed(std::size_t map, std::size_t offset, std::size_t len,
                                           std::size_t seed_len) {
    JsonError e(Kind::MapBodyOutsideSeed);
    e.a_ = map;
    e.b_ = offset;
    e.c_ = len;
    e.d_ = seed_len;
    return e;
}

JsonError JsonError::header_mismatch(std::string what, std::size_t value, std::string list,
                                     std::size_t list_len, std::string_view items) {
    JsonError e(Kind::HeaderMismatch);
    e.text_ = std::move(what);
    e.a_ = value;
    e.list_ = std::move(list);
    e.b_ = list_len;
    e.items_ = items;
    return e;
}

JsonError JsonError::body_mismatch(std::string text) {
    JsonError e(Kind::BodyMismatch);
    e.text_ = std::move(text);
    return e;
}

JsonError JsonError::body_overwritten(std::size_t later, std::size_t later_offset, std::size_t later_len,
                                      std::size_t earlier, std::size_t earlier_offset,
                                      std::size_t earlier_len) {
    JsonError e(Kind::BodyOverwritten);
    // The whole message is formatted here, so message() returns text_ for this kind just as it
    // does for BodyMismatch.
    e.text_ =
        fmt::format("map {} body (offset {}, len {}) overwrites map {} body (offset {}, len {}) with other "
                    "bytes",
                    later, later_offset, later_len, earlier, earlier_offset, earlier_len);
    return e;
}

JsonError JsonError::not_detected(std::string reason) {
    JsonError e(Kind::NotDetected);
    e.text_ = std::move(reason);
    return e;
}

std::string JsonError::message() const {
    switch (kind_) {
    case Kind::Base64Decode:
        return "base64 decode: " + inner_->message();
    case Kind::Json:
        return "json: " + inner_->message();
    case Kind::WrongFormatTag:
        return "wrong format tag: " + text_;
    case Kind::LengthMismatch:
        return fmt::format("{}: expected {}, got {}", text_, a_, b_);
    case Kind::TooLarge:
        return fmt::format("{} too large: {} exceeds limit {}", text_, a_, b_);
    case Kind::MapBodyOutsideSeed:
        return fmt::format("map {} body (offset {}, len {}) exceeds tile block seed ({})", a_, b_, c_, d_);
    case Kind::HeaderMismatch:
        return fmt::format("{} is {} but {} holds {} {}", text_, a_, list_, b_, items_);
    case Kind::BodyMismatch:
    case Kind::BodyOverwritten:
        return text_;
    case Kind::NotDetected:
        return "the rebuilt file would not be read as a dungeon file: " + text_;
    }
    // Reached only when kind_ holds a value outside the enumeration, since every listed kind
    // returns above.
    vek::fail_internal("unknown JsonError kind");
}

// ---- the document ---------------------------------------------------------

DungeonDump DungeonDump::from_dungeon(const Dungeon& dungeon) {
    const std::size_t block_start = dungeon.tile_data_block_start();
    // The seed runs from the block start to the input's end, so the input must reach at least that
    // far; otherwise ensure fails internally.
    vek::ensure(block_start <= dungeon.input.size(), "dungeon input shorter than its tile-data block start");
    DungeonDump doc;
    doc.format = format_tag;
    doc.schema_version = current_schema_version;
    doc.byte_order = dungeon.byte_order;
    doc.header = dungeon.header;
    doc.maps = dungeon.maps;
    doc.columns = dungeon.columns;
    doc.object_list = dungeon.object_list;
    doc.text_database = dungeon.text_database;
    doc.objects = dungeon.objects;
    doc.map_bodies = dungeon.map_bodies;
    // The block is kept whole, including bytes no body covers, so reconstruct can lay it back
    // unchanged.
    doc.tile_block_seed = vek::base64::encode(dungeon.input.subspan(block_start));
    return doc;
}

vek::json::ReadResult<DungeonDump> DungeonDump::from_json(std::string_view text) {
    return vek::json::from_text<DungeonDump>(text);
}

Result<std::string> DungeonDump::to_pretty_json() const { return vek::json::to_text(*this); }

namespace {

// "<what> is <value> but <list> holds <n> <items>" when the two differ.
Result<void> count_matches(std::string what, std::size_t value, std::string list, std::size_t list_len,
                           std::string_view items) {
    // For example, n_maps 3 with 2 descriptors gives "header n_maps is 3 but maps holds 2
    // descriptors".
    if (value == list_len) return {};
    return vek::unexpected(
        JsonError::header_mismatch(std::move(what), value, std::move(list), list_len, items));
}

} // namespace

// The header must describe the lists it is written with; otherwise the file
// would carry a header that no longer matches its sections. Categories 11 to
// 13 have no records and keep whatever count they hold.
Result<void> DungeonDump::check_header_counts() const {
    if (auto r = count_matches("header n_maps", header.n_maps, "maps", maps.size(), "descriptors"); !r)
        return r;
    // The check requires one column word for each column of each map, so widths 32 and 16 call for
    // 48 words.
    std::size_t widths = 0;
    for (const Map& m : maps)
        widths += m.width();
    if (auto r = count_matches("the column count of the maps' widths", widths, "columns",
                               columns.words.size(), "words");
        !r)
        return r;
    if (auto r = count_matches("header obj_list_size", header.obj_list_size, "object_list",
                               object_list.entries.size(), "entries");
        !r)
        return r;
    if (auto r = count_matches("header text_data_size", header.text_data_size, "text_database",
                               text_database.words.size(), "words");
        !r)
        return r;
    Result<void> records;
    ObjectTables::lists(objects, [&](std::string_view name, Category category, const auto& list) {
        // Once a mismatch is recorded, the visitor returns at once for the remaining lists, so the
        // first mismatch is the error returned.
        if (!records) return;
        // The category's number indexes n_records; for example, category 3 is checked against
        // n_records[3].
        const auto c = static_cast<std::size_t>(category);
        records = count_matches(fmt::format("header n_records[{}]", c), header.n_records[c],
                                fmt::format("objects.{}", name), list.size(), "records");
    });
    return records;
}

// Each body must have the size and list lengths its descriptor gives: the
// reader takes them from the descriptor, so a body of other lengths would
// read back shifted, its last bytes taken from whatever follows it.
Result<void> DungeonDump::check_bodies_match_maps() const {
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const Map& map = maps[i];
        // map_bodies[i] is in range because reconstruct checks that the two lists have equal
        // length before calling this.
        const MapBody& body = map_bodies[i];
        if (body.width != map.width())
            return vek::unexpected(JsonError::body_mismatch(fmt::format(
                "maps[{}] width is {} but map_bodies[{}].width is {}", i, map.width(), i, body.width)));
        if (body.height != map.height())
            return vek::unexpected(JsonError::body_mismatch(fmt::format(
                "maps[{}] height is {} but map_bodies[{}].height is {}", i, map.height(), i, body.height)));
        // Tiles take one byte per cell, so a 32 by 20 map needs 640.
        const std::pair<std::string_view, std::size_t> lists[] = {
            {"tiles", std::size_t{map.width()} * map.height()},
            {"allowed_creature_types", map.allowed_creature_type_count()},
            {"wall_graphics", map.wall_graphics_count()},
            {"floor_graphics", map.floor_graphics_count()},
            {"door_decoration_graphics", map.door_decoration_count()},
        };
        // held[k] pairs with lists[k], so the two arrays must keep the same order.
        const std::vector<std::uint8_t>* held[] = {&body.tiles, &body.allowed_creature_types,
                                                   &body.wall_graphics, &body.floor_graphics,
                                                   &body.door_decoration_graphics};
        for (std::size_t k = 0; k < std::size(lists); ++k) {
            const auto& [name, expected] = lists[k];
            if (held[k]->size() != expected)
                return vek::unexpected(JsonError::body_mismatch(
                    fmt::format("maps[{}] gives {} {} but map_bodies[{}].{} holds {} entries", i, expected,
                                name, i, name, held[k]->size())));
        }
    }
    return {};
}

namespace {

// Bodies may share bytes (real files have maps with one body); a body written
// later over an earlier one must leave the earlier one's bytes as they are.
Result<void> check_bodies_not_overwritten(std::span<const std::uint8_t> block, std::span<const Map> maps,
                                          std::span<const MapBody> bodies) {
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const std::size_t offset = maps[i].map_offset;
        const std::size_t len = bodies[i].encoded_size();
        const auto own = bodies[i].to_bytes();
        // A body that reads back exactly from the written block is intact; only a changed body
        // needs a later body to blame.
        if (std::ranges::equal(own, block.subspan(offset, len))) continue;
        // The first later body that puts other bytes into this one's range.
        for (std::size_t j = i + 1; j < maps.size(); ++j) {
            const std::size_t other = maps[j].map_offset;
            const auto theirs = bodies[j].to_bytes();
            // This is the overlap of the two bodies' ranges; with no overlap, from is at least to
            // and the loop does nothing. For example, offset 100 with length 50 and offset 130
            // with length 40 overlap from 130 to 150.
            const std::size_t from = std::max(offset, other);
            const std::size_t to = std::min(offset + len, other + theirs.size());
            for (std::size_t at = from; at < to; ++at) {
                // A byte the later body writes with the same value does no harm; only a differing
                // byte counts as overwriting.
                if (theirs[at - other] != own[at - offset])
                    return vek::unexpected(
                        JsonError::body_overwritten(j, other, theirs.size(), i, offset, len));
            }
        }
        // Reached only when the written block changed this body's bytes with no later body
        // differing inside its range.
        vek::fail_internal("a map body changed without a later body over it");
    }
    return {};
}

} // namespace

Result<std::vector<std::uint8_t>> DungeonDump::reconstruct_readable() const {
    auto bytes = reconstruct();
    if (!bytes) return bytes;
    // Detection runs on the written bytes in the document's byte order; a refusal reason becomes
    // the error and the bytes are dropped.
    if (auto reason = detection_refusal(*bytes, byte_order))
        return vek::unexpected(JsonError::not_detected(std::move(*reason)));
    return bytes;
}

Result<std::vector<std::uint8_t>> DungeonDump::reconstruct() const {
    if (format != format_tag) return vek::unexpected(JsonError::wrong_format_tag(format));
    // A matching tag with another schema version is reported under the same kind, as "<format>
    // v<version>".
    if (schema_version != current_schema_version)
        return vek::unexpected(JsonError::wrong_format_tag(fmt::format("{} v{}", format, schema_version)));
    // Every later step indexes map_bodies by map index, so the two lengths must match first.
    if (map_bodies.size() != maps.size())
        return vek::unexpected(JsonError::length_mismatch("map_bodies", maps.size(), map_bodies.size()));
    auto seed = vek::base64::decode(tile_block_seed);
    if (!seed) return vek::unexpected(JsonError::base64_decode(seed.error()));
    const std::size_t block_start = tile_data_block_start(header, maps);
    // The start comes from the document's own header and descriptors, and the limit bounds the
    // scratch buffer allocated below.
    if (block_start > block_start_limit)
        return vek::unexpected(JsonError::too_large("block_start", block_start, block_start_limit));
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const std::size_t offset = maps[i].map_offset;
        const std::size_t len = map_bodies[i].encoded_size();
        // Each body must lie inside the seed at its descriptor's offset; for example, offset 900
        // with length 200 needs a seed of at least 1100 bytes.
        if (!vek::range_fits(offset, len, seed->size()))
            return vek::unexpected(JsonError::map_body_outside_seed(i, offset, len, seed->size()));
    }
    // Header counts and body lengths are checked before writing, because to_bytes writes the lists
    // as given.
    if (auto counts = check_header_counts(); !counts) return vek::unexpected(std::move(counts).error());
    if (auto bodies = check_bodies_match_maps(); !bodies) return vek::unexpected(std::move(bodies).error());

    // The writer finds the tile-data block of its input at the block start:
    // zeros stand in for the sections before it and are never written out.
    std::vector<std::uint8_t> scratch(block_start + seed->size());
    // For example, block start 5000 with a 3000-byte seed gives 8000 bytes, with the seed at 5000
    // to 7999.
    std::copy(seed->begin(), seed->end(), scratch.begin() + static_cast<std::ptrdiff_t>(block_start));
    Dungeon dungeon;
    dungeon.header = header;
    dungeon.maps = maps;
    dungeon.columns = columns;
    dungeon.object_list = object_list;
    dungeon.text_database = text_database;
    dungeon.objects = objects;
    dungeon.map_bodies = map_bodies;
    // scratch is declared before dungeon, so it outlives the view that dungeon.input keeps of it.
    dungeon.input = scratch;
    dungeon.byte_order = byte_order;
    auto out = dungeon.to_bytes();
    // Only the output's tile-data block is checked, since the sections before it are written from
    // the lists and not from the seed.
    const auto block = std::span<const std::uint8_t>(out).subspan(block_start);
    if (auto kept = check_bodies_not_overwritten(block, maps, map_bodies); !kept)
        return vek::unexpected(std::move(kept).error());
    return out;
}

} // namespace vek_dungeon::json::lossless
