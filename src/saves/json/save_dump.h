// SaveDump: the "vek-save" JSON document (schema version 1). It comes in three
// forms told apart by the optional members it carries: gameplay only (neither
// "record_stream" nor "raw"), self-contained ("raw" with the stored bit
// stream) and full ("record_stream" and "raw" with "bitstream_pad"). Only the
// gameplay sections at the head of the bit stream are decoded into named
// fields; the self-contained form carries the rest of the stream as stored, so
// that the document alone rebuilds the save byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/dungeon.h"
#include "saves/json/error.h"
#include "saves/json/forms.h"
#include "saves/records/record_stream.h"
#include "saves/sksave.h"
#include "saves/variant.h"
#include "support/json/reader.h"

namespace vek_graphics {
class Archive;
}

namespace vek_saves {
struct SaveFileFull;
}

namespace vek_saves::json {

struct SaveDump {
    static constexpr std::string_view format_tag = "vek-save";
    static constexpr std::uint32_t current_schema_version = 1;

    std::string format;
    std::uint32_t schema_version = 0;
    SaveVariant variant = SaveVariant::DosRetail;
    HeaderJson header;
    FileHeaderJson dungeon_state;
    GameplayJson gameplay;
    std::optional<RecordStream> record_stream;
    std::optional<RawSectionsJson> raw;

    static constexpr std::string_view record_name = "SaveDump";
    static constexpr bool json_omit_empty = true;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("format", self.format);
        visit("schema_version", self.schema_version);
        visit("variant", self.variant);
        visit("header", self.header);
        visit("dungeon_state", self.dungeon_state);
        visit("gameplay", self.gameplay);
        visit("record_stream", self.record_stream);
        visit("raw", self.raw);
    }

    // The document without "record_stream" and "raw": the headers and the
    // gameplay sections decoded from the stored bit stream (beta layout for a
    // beta header). The variant is written as given and plays no part in decoding.
    static Result<SaveDump> base(const SaveFile& save, SaveVariant variant);
    static Result<SaveDump> gameplay_only(const SaveFile& save, SaveVariant variant);
    // base with "raw" holding every raw section and the stored bit stream.
    static Result<SaveDump> self_contained(const SaveFile& save, SaveVariant variant);

    // The full form of a decoded save: base of its stored save (the stored
    // sections decoded afresh, not its edited gameplay), its record stream,
    // and the raw sections with "bitstream_pad": the stored stream with its
    // flush byte from the byte in which the record stream ends. A record
    // stream that was only partly decoded is refused, since the document
    // could not rebuild the save.
    static Result<SaveDump> full(const SaveFileFull& decoded, SaveVariant variant);

    // Reads a whole document; only whitespace may follow it. "format" and
    // "schema_version" must be there but are not compared.
    static vek::json::ReadResult<SaveDump> from_json(std::string_view text);
    // Two-space indented, no line break after the closing brace. A record
    // stream nested deeper than a reader can follow is refused (TooDeep).
    Result<std::string> to_pretty_json() const;

    // The save file again from a self-contained document: the headers from
    // the document's fields, the gameplay sections encoded into the head of
    // the stored bit stream, the rest of it and the other sections as stored.
    // A document that would not read back as it says is refused.
    Result<std::vector<std::uint8_t>> reconstruct_self_contained() const;

    // The save file again from a full document: the gameplay sections and
    // the record stream encoded from the document with the dungeon's map
    // information (and the archive's object-class masks, `archive` may be
    // null), then the stored bits of "bitstream_pad" from where the record
    // stream ended. The record stream must be written for the file to hold
    // it, so a document without map information, tile chains or one
    // inventory per announced champion is refused.
    Result<std::vector<std::uint8_t>> reconstruct(const std::optional<vek_dungeon::DungeonMapInfo>& map_info,
                                                  const vek_graphics::Archive* archive) const;

    bool operator==(const SaveDump&) const = default;
};

} // namespace vek_saves::json
