#include "saves/json/save_dump.h"

#include "saves/gameplay.h"
#include "saves/json/rebuild_checks.h"
#include "support/json/record.h"

namespace vek_saves::json {

namespace {

// The head of the stored bit stream (without the flush byte), in the beta
// layout for a beta header and the save's byte order otherwise.
Result<GameplaySections> decode_gameplay(const SaveFile& save) {
    auto gameplay = save.header.is_beta() ? GameplaySections::decode_beta(save.bitstream)
                                          : GameplaySections::decode(save.bitstream, save.big_endian);
    if (!gameplay) return vek::unexpected(JsonError::suppression(std::move(gameplay).error()));
    return std::move(*gameplay);
}

// The self-contained document's raw sections, each decoded, in the order the
// rebuild reports their failures.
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
    auto bitstream = dec(*raw.bitstream);
    if (!bitstream) return vek::unexpected(std::move(bitstream).error());
    save.bitstream = std::move(*bitstream);
    save.flush_byte = raw.flush_byte;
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
    RawSectionsJson raw;
    raw.obj_link_arrays = enc(save.obj_link_arrays);
    raw.obj_list = enc(save.obj_list);
    raw.raw_record_arrays.reserve(save.raw_record_arrays.arrays.size());
    for (const auto& array : save.raw_record_arrays.arrays)
        raw.raw_record_arrays.push_back(enc(array));
    raw.map_table = enc(save.map_table);
    raw.text_data = enc(save.text_data);
    raw.map_data = enc(save.map_data);
    raw.bitstream = enc(save.bitstream);
    raw.flush_byte = save.flush_byte;
    doc->raw = std::move(raw);
    return doc;
}

vek::json::ReadResult<SaveDump> SaveDump::from_json(std::string_view text) {
    return vek::json::from_text<SaveDump>(text);
}

Result<std::string> SaveDump::to_pretty_json() const { return vek::json::to_text(*this); }

Result<std::vector<std::uint8_t>> SaveDump::reconstruct_self_contained() const {
    if (!raw || !raw->bitstream) return vek::unexpected(JsonError::wrong_variant());
    auto save_header = header.to_wire();
    if (!save_header) return vek::unexpected(std::move(save_header).error());
    auto save = raw_sections(*raw);
    if (!save) return vek::unexpected(std::move(save).error());
    save->header = *save_header;
    save->dungeon_header = dungeon_state;
    save->big_endian = is_big_endian(variant);
    auto sections = gameplay.to_wire(save->big_endian);
    if (!sections) return vek::unexpected(std::move(sections).error());

    // What the conversions above accept but the written file would not read
    // back as; checked after them, so that their errors come first.
    const bool beta = save_header->is_beta();
    if (auto r = check_header_variant(*save_header, variant); !r)
        return vek::unexpected(std::move(r).error());
    if (auto r = check_sections(*save); !r) return vek::unexpected(std::move(r).error());
    if (auto r = check_stored_bits(*sections, beta); !r) return vek::unexpected(std::move(r).error());
    if (auto r = check_head_counts(*sections, *save, beta); !r) return vek::unexpected(std::move(r).error());
    if (auto r = check_head_room(*sections, *save, beta); !r) return vek::unexpected(std::move(r).error());

    auto bytes = save->to_bytes_from_gameplay(std::move(*sections));
    if (!bytes) return vek::unexpected(JsonError::suppression(std::move(bytes).error()));
    return std::move(*bytes);
}

} // namespace vek_saves::json
