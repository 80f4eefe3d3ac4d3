// DungeonDump: the lossless JSON document of a dungeon file ("vek-dungeon",
// schema version 1). It carries every parsed section in its own JSON form and
// the whole tile-data block once more as base64 (the seed), so that bytes no
// map body covers come back unchanged when the file is rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/body.h"
#include "dungeon/columns.h"
#include "dungeon/dungeon.h"
#include "dungeon/endian.h"
#include "dungeon/header.h"
#include "dungeon/json/forms.h"
#include "dungeon/map.h"
#include "dungeon/object_list.h"
#include "dungeon/records/object_tables.h"
#include "dungeon/text_database.h"
#include "support/error.h"
#include "support/json/error.h"
#include "support/result.h"

namespace vek::base64 {
class Error;
}

namespace vek_dungeon::json::lossless {

class JsonError final : public vek::Error {
public:
    enum class Kind {
        Base64Decode,
        Json,
        WrongFormatTag,
        LengthMismatch,
        TooLarge,
        MapBodyOutsideSeed,
        HeaderMismatch,
        BodyMismatch,
        BodyOverwritten,
        NotDetected
    };

    static JsonError base64_decode(const vek::base64::Error& error);
    static JsonError json(const vek::json::Error& error);
    // `tag` is shown as a quoted, escaped string literal.
    static JsonError wrong_format_tag(std::string_view tag);
    static JsonError length_mismatch(std::string_view what, std::size_t expected, std::size_t got);
    static JsonError too_large(std::string_view what, std::size_t value, std::size_t limit);
    static JsonError map_body_outside_seed(std::size_t map, std::size_t offset, std::size_t len,
                                           std::size_t seed_len);
    // A header count (or, for the column table, the count the maps' widths
    // call for) that does not describe the length of its list: "<what> is
    // <value> but <list> holds <list_len> <items>".
    static JsonError header_mismatch(std::string what, std::size_t value, std::string list,
                                     std::size_t list_len, std::string_view items);

    // A map body whose size or list does not match its descriptor: "<what>
    // is <value> but <list> holds <list_len> entries" (or "... is <list_len>"
    // for the width and height).
    static JsonError body_mismatch(std::string text);
    // Map `later`'s body written over map `earlier`'s with other bytes.
    static JsonError body_overwritten(std::size_t later, std::size_t later_offset, std::size_t later_len,
                                      std::size_t earlier, std::size_t earlier_offset,
                                      std::size_t earlier_len);
    // The rebuilt file would not be detected as a dungeon file in the
    // document's byte order; `reason` says why.
    static JsonError not_detected(std::string reason);

    Kind kind() const { return kind_; }
    const std::string& tag() const { return text_; }
    std::size_t value() const { return a_; }

    std::string message() const override;
    const vek::Error* cause() const override { return inner_.get(); }

private:
    explicit JsonError(Kind kind) : kind_(kind) {}

    Kind kind_;
    // The wrapped base64 or JSON error.
    std::shared_ptr<const vek::Error> inner_;
    // The tag, the field or `what`.
    std::string text_;
    // The list of a HeaderMismatch and what it holds.
    std::string list_;
    std::string items_;
    // The numbers of the message, in its order.
    std::size_t a_ = 0;
    std::size_t b_ = 0;
    std::size_t c_ = 0;
    std::size_t d_ = 0;
};

template <class T> using Result = vek::Result<T, JsonError>;

struct DungeonDump {
    static constexpr std::string_view format_tag = "vek-dungeon";
    static constexpr std::uint32_t current_schema_version = 1;
    // The rebuild refuses a tile-data block that starts beyond 16 MiB.
    static constexpr std::size_t block_start_limit = 0x1000000;

    std::string format;
    std::uint32_t schema_version = 0;
    ByteOrder byte_order = ByteOrder::Little;
    FileHeader header;
    std::vector<Map> maps;
    Columns columns;
    ObjectList object_list;
    TextDatabase text_database;
    ObjectTables objects;
    std::vector<MapBody> map_bodies;
    // The tile-data block, from its start to the end of the file, as base64.
    std::string tile_block_seed;

    static constexpr std::string_view record_name = "DungeonDump";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("format", self.format);
        visit("schema_version", self.schema_version);
        visit("byte_order", self.byte_order);
        visit("header", self.header);
        visit("maps", self.maps);
        visit("columns", self.columns.words);
        visit("object_list", self.object_list.entries);
        visit("text_database", self.text_database.words);
        visit("objects", self.objects);
        visit("map_bodies", self.map_bodies);
        visit("tile_block_seed", self.tile_block_seed);
    }

    // The document of a parsed dungeon; owns copies of all its parts.
    static DungeonDump from_dungeon(const Dungeon& dungeon);
    // Reads a whole document; only whitespace may follow it. The reader's
    // error is returned as it is.
    static vek::json::ReadResult<DungeonDump> from_json(std::string_view text);

    // Two-space indented, no line break after the closing brace.
    Result<std::string> to_pretty_json() const;
    // The dungeon file again, after checking everything the rebuild relies
    // on; the document is not changed. Reading the result in the document's
    // byte order gives the document back: a document that would read back as
    // something else is refused.
    Result<std::vector<std::uint8_t>> reconstruct() const;
    // reconstruct(), refusing also a file that byte-order detection would not
    // read in the document's byte order (a header it finds implausible, a
    // claimed size the file does not hold, or a big-endian header that also
    // reads as little-endian).
    Result<std::vector<std::uint8_t>> reconstruct_readable() const;

    bool operator==(const DungeonDump&) const = default;

private:
    Result<void> check_header_counts() const;
    Result<void> check_bodies_match_maps() const;
};

} // namespace vek_dungeon::json::lossless
