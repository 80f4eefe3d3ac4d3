#include "saves/json/save_dump.h"

#include <fmt/format.h>

#include <algorithm>

#include "saves/gameplay.h"
#include "saves/json/nesting.h"
#include "saves/json/rebuild_checks.h"
#include "saves/reencode.h"
#include "support/json/record.h"

namespace vek_saves::json {

namespace {

// The head of the stored bit stream (without the flush byte), in the beta
// layout for a beta header and the save's byte order otherwise.
Result<GameplaySections> decode_gameplay(const SaveFile& save) {
    auto gameplay = save.decode_gameplay_sections();
    if (!gameplay) return vek::unexpected(JsonError::suppression(std::move(gameplay).error()));
    return std::move(*gameplay);
}

// The raw sections but the stored bit stream, each in base64.
RawSectionsJson raw_json(const SaveFile& save) {
    RawSectionsJson raw;
    raw.obj_link_arrays = enc(save.obj_link_arrays);
    raw.obj_list = enc(save.obj_list);
    raw.raw_record_arrays.reserve(save.raw_record_arrays.arrays.size());
    for (const auto& array : save.raw_record_arrays.arrays)
        raw.raw_record_arrays.push_back(enc(array));
    raw.map_table = enc(save.map_table);
    raw.text_data = enc(save.text_data);
    raw.map_data = enc(save.map_data);
    raw.flush_byte = save.flush_byte;
    return raw;
}

// The document's raw sections but the bit stream, each decoded, in the order
// the rebuilds report their failures.
Result<SaveFile> raw_sections(const RawSectionsJson& raw) {
    SaveFile save;
    for (auto [text, section] :
         {std::pair{&raw.map_table, &save.map_table}, std::pair{&raw.obj_link_arrays, &save.obj_link_arrays},
          std::pair{&raw.obj_list, &save.obj_list}, std::pair{&raw.text_data, &save.text_data}}) {
        auto bytes = dec(*text);
        if (!bytes) return vek::unexpected(std::move(bytes).error());
        *section = std::move(*bytes);
    }
    auto arrays = raw.record_arrays_wire();
    if (!arrays) return vek::unexpected(std::move(arrays).error());
    save.raw_record_arrays = std::move(*arrays);
    auto map_data = dec(raw.map_data);
    if (!map_data) return vek::unexpected(std::move(map_data).error());
    save.map_data = std::move(*map_data);
    return save;
}

} // namespace

Result<SaveDump> SaveDump::base(const SaveFile& save, SaveVariant variant) {
    auto gameplay = decode_gameplay(save);
    if (!gameplay) return vek::unexpected(std::move(gameplay).error());
    SaveDump doc;
    doc.format = format_tag;
    doc.schema_version = current_schema_version;
    doc.variant = variant;
    doc.header = HeaderJson::from_wire(save.header);
    doc.dungeon_state = FileHeaderJson{save.dungeon_header};
    doc.gameplay = GameplayJson::from_wire(*gameplay);
    return doc;
}

Result<SaveDump> SaveDump::gameplay_only(const SaveFile& save, SaveVariant variant) {
    return base(save, variant);
}

Result<SaveDump> SaveDump::self_contained(const SaveFile& save, SaveVariant variant) {
    auto doc = base(save, variant);
    if (!doc) return doc;
    doc->raw = raw_json(save);
    doc->raw->bitstream = enc(save.bitstream);
    return doc;
}

vek::json::ReadResult<SaveDump> SaveDump::from_json(std::string_view text) {
    return vek::json::from_text<SaveDump>(text);
}

Result<std::string> SaveDump::to_pretty_json() const {
    if (record_stream) {
        if (auto r = check_nesting(*record_stream); !r) return vek::unexpected(std::move(r).error());
    }
    return vek::json::to_text(*this);
}

namespace {

// A save put together from a document, before it is written.
struct Assembled {
    SaveFile save;
    GameplaySections gameplay;
};

// The save header, the raw sections, the stored bit stream that `put_stream`
// sets (Result<void>(SaveFile&)) and the gameplay sections of a document, in
// the order their failures are reported; then the checks that the written
// file reads back as the document says that both rebuilds share.
template <class PutStream> Result<Assembled> assemble(const SaveDump& doc, PutStream&& put_stream) {
    auto save_header = doc.header.to_wire();
    if (!save_header) return vek::unexpected(std::move(save_header).error());
    auto save = raw_sections(*doc.raw);
    if (!save) return vek::unexpected(std::move(save).error());
    if (auto r = put_stream(*save); !r) return vek::unexpected(std::move(r).error());
    save->header = *save_header;
    save->dungeon_header = doc.dungeon_state;
    save->big_endian = is_big_endian(doc.variant);
    auto sections = doc.gameplay.to_wire(save->big_endian);
    if (!sections) return vek::unexpected(std::move(sections).error());

    // Checked after the conversions above, so that their errors come first.
    if (auto r = check_header_variant(*save_header, doc.variant); !r)
        return vek::unexpected(std::move(r).error());
    if (auto r = check_sections(*save); !r) return vek::unexpected(std::move(r).error());
    if (auto r = check_stored_bits(*sections, save_header->is_beta()); !r)
        return vek::unexpected(std::move(r).error());
    return Assembled{std::move(*save), std::move(*sections)};
}

} // namespace

Result<std::vector<std::uint8_t>> SaveDump::reconstruct_self_contained() const {
    if (!raw || !raw->bitstream) return vek::unexpected(JsonError::wrong_variant());
    auto parts = assemble(*this, [this](SaveFile& save) -> Result<void> {
        auto bitstream = dec(*raw->bitstream);
        if (!bitstream) return vek::unexpected(std::move(bitstream).error());
        save.bitstream = std::move(*bitstream);
        save.flush_byte = raw->flush_byte;
        return {};
    });
    if (!parts) return vek::unexpected(std::move(parts).error());
    const bool beta = parts->save.header.is_beta();
    if (auto r = check_head_counts(parts->gameplay, parts->save, beta); !r)
        return vek::unexpected(std::move(r).error());
    if (auto r = check_head_room(parts->gameplay, parts->save, beta); !r)
        return vek::unexpected(std::move(r).error());

    auto bytes = parts->save.to_bytes_from_gameplay(std::move(parts->gameplay));
    if (!bytes) return vek::unexpected(JsonError::suppression(std::move(bytes).error()));
    return std::move(*bytes);
}

Result<SaveDump> SaveDump::full(const SaveFileFull& decoded, SaveVariant variant) {
    auto doc = base(decoded.save, variant);
    if (!doc) return doc;
    if (auto partial = decoded.partial_stream_error())
        return vek::unexpected(JsonError::suppression(std::move(*partial)));
    doc->record_stream = decoded.record_stream;
    doc->raw = raw_json(decoded.save);
    const std::vector<std::uint8_t> stored = decoded.save.stored_stream();
    const std::uint64_t end_byte = decoded.record_stream.phase7_end_bit / 8;
    const auto from = static_cast<std::size_t>(std::min<std::uint64_t>(end_byte, stored.size()));
    doc->raw->bitstream_pad = enc(std::span(stored).subspan(from));
    return doc;
}

namespace {

// The most zero bytes a full document may ask to stand before its pad.
constexpr std::uint64_t max_pad_offset = 16777216;

// The stored bit stream of a full document: zero bytes up to the byte in
// which the record stream ended, then the pad; its last byte is the flush byte.
Result<std::vector<std::uint8_t>> padded_stream(const RecordStream& stream, const RawSectionsJson& raw) {
    auto pad = dec(*raw.bitstream_pad);
    if (!pad) return vek::unexpected(std::move(pad).error());
    const std::uint64_t zeros = stream.phase7_end_bit / 8;
    if (zeros > max_pad_offset)
        return vek::unexpected(JsonError::field_length("phase7_end_bit", max_pad_offset, zeros));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(zeros));
    buffer.insert(buffer.end(), pad->begin(), pad->end());
    if (buffer.empty()) return vek::unexpected(JsonError::field_length("bitstream_pad", 1, 0));
    return buffer;
}

// The re-encode writes the record stream only with map information, tile
// chains and one inventory per announced champion; otherwise it would copy
// the zero bytes that stand for the stored record stream.
Result<void> check_stream_written(const RecordStream& stream, const GameplaySections& gameplay,
                                  const std::optional<vek_dungeon::DungeonMapInfo>& map_info) {
    const auto refuse = [](std::string field, std::string why) {
        return vek::unexpected(
            JsonError::suppression(SuppressionError::unencodable(std::move(field), std::move(why))));
    };
    if (!map_info) {
        return refuse("record_stream", "a full document is rebuilt with the dungeon's map information, which "
                                       "was not given");
    }
    if (stream.tile_chains.empty()) {
        return refuse("record_stream.tile_chains",
                      "empty, but the record stream is written only with its tile "
                      "chains, and the document holds no other copy of it");
    }
    const std::size_t champions = GameplaySections::champion_count(gameplay.savegamebuffer);
    if (stream.champion_inventory.size() != champions) {
        return vek::unexpected(
            JsonError::count_mismatch("record_stream.champion_inventory", stream.champion_inventory.size(),
                                      "gameplay.savegamebuffer.heros_in_party_raw & 7", champions));
    }
    return {};
}

} // namespace

Result<std::vector<std::uint8_t>>
SaveDump::reconstruct(const std::optional<vek_dungeon::DungeonMapInfo>& map_info,
                      const vek_graphics::Archive* archive) const {
    if (!raw || raw->bitstream || !raw->bitstream_pad || !record_stream)
        return vek::unexpected(JsonError::wrong_variant());
    SaveFileFull full;
    full.record_stream = *record_stream;
    auto stream = padded_stream(full.record_stream, *raw);
    if (!stream) return vek::unexpected(std::move(stream).error());
    auto parts = assemble(*this, [&stream](SaveFile& save) -> Result<void> {
        save.flush_byte = stream->back();
        stream->pop_back();
        save.bitstream = std::move(*stream);
        return {};
    });
    if (!parts) return vek::unexpected(std::move(parts).error());
    if (auto r = check_list_counts(parts->gameplay); !r) return vek::unexpected(std::move(r).error());
    if (auto r = check_stream_written(full.record_stream, parts->gameplay, map_info); !r)
        return vek::unexpected(std::move(r).error());

    full.gameplay = std::move(parts->gameplay);
    full.save = std::move(parts->save);
    full.dungeon_header = full.save.dungeon_header;
    full.header = full.save.header;
    full.record_stream_state = RecordStreamState::Whole;
    auto bytes = full.to_bytes_from_fields(map_info, archive);
    if (!bytes) return vek::unexpected(JsonError::suppression(std::move(bytes).error()));
    return std::move(*bytes);
}

} // namespace vek_saves::json
