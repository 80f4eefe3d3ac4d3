/*
 * Rewrites save sections from one byte order to the other. Flat arrays of 16-bit words swap each
 * byte pair. Map-table entries and typed records are parsed in the source order and written again
 * in the target order. Checkcode records recurse into their sub-records, and a record stream's
 * objects are visited wherever they lie. Each function returns its input unchanged when the two
 * orders agree. Failures travel as text and become ConvertError::message_text where a
 * ConvertResult is returned.
 */
#include "saves/convert/transcode.h"

#include <fmt/format.h>

#include "dungeon/map.h"
#include "dungeon/record_io.h"
#include "saves/checkcode/dungeon_object.h"
#include "saves/sksave.h"

namespace vek_saves::convert {

namespace {

using vek_dungeon::byte_order_from_big_endian;

// The record of `rec_type` in `bytes` written again in the target order;
// nothing when the type has no record, the reader's message when it fails.
TextResult<Bytes> swap_record(std::uint8_t rec_type, std::span<const std::uint8_t> bytes, bool from_big,
                              bool to_big) {
    // read_object gives an empty optional when the type has no record, and the body is then copied
    // unchanged. It gives a failed inner result when parsing fails, and that error's message is
    // passed on.
    auto object = read_object(rec_type, bytes, from_big);
    if (!object) return Bytes(bytes.begin(), bytes.end());
    if (!*object) return vek::unexpected(std::move(*object).error().message());
    return object_bytes(**object, to_big);
}

// A category counts only when it lies inside the arrays' range and has a nonzero record size. Both
// the record arrays and single records use this test to decide between converting and copying.
bool has_record(std::size_t category) {
    return category < RawRecordArrays::category_count && record_size(category) != 0;
}

} // namespace

Bytes transcode_u16_array(std::span<const std::uint8_t> bytes, bool from_big, bool to_big) {
    Bytes out(bytes.begin(), bytes.end());
    if (from_big == to_big) return out;
    // The bound at + 1 < size leaves an odd trailing byte in place. Five bytes swap the pairs
    // (0,1) and (2,3), and byte 4 stays where it is.
    for (std::size_t at = 0; at + 1 < out.size(); at += 2)
        std::swap(out[at], out[at + 1]);
    return out;
}

// Only whole entries are converted. A tail shorter than one entry is dropped, so 40 bytes of
// 16-byte entries give 32 bytes out. When the orders agree, the tail is kept, because the input is
// copied as it is.
TextResult<Bytes> transcode_map_table(std::span<const std::uint8_t> bytes, bool from_big, bool to_big) {
    if (from_big == to_big) return Bytes(bytes.begin(), bytes.end());
    Bytes out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; bytes.size() - at >= vek_dungeon::Map::size; at += vek_dungeon::Map::size) {
        auto map = vek_dungeon::parse_record<vek_dungeon::Map>(bytes.subspan(at, vek_dungeon::Map::size),
                                                               byte_order_from_big_endian(from_big));
        if (!map) return vek::unexpected(fmt::format("Map: {}", map.error().message()));
        const Bytes written = vek_dungeon::record_to_bytes(*map, byte_order_from_big_endian(to_big));
        out.insert(out.end(), written.begin(), written.end());
    }
    return out;
}

// The size check keeps a body that does not match its type's size from being parsed as that type.
TextResult<Bytes> transcode_one_record(std::uint8_t rec_type, std::span<const std::uint8_t> bytes,
                                       bool from_big, bool to_big) {
    // A body that is not its type's size is carried as it is.
    if (from_big == to_big || !has_record(rec_type) || bytes.size() != record_size(rec_type))
        return Bytes(bytes.begin(), bytes.end());
    auto out = swap_record(rec_type, bytes, from_big, to_big);
    if (!out) return vek::unexpected(fmt::format("ck record: {}", out.error()));
    return out;
}

// The record's data is replaced only after its own conversion succeeds. If a sub-record fails, the
// records already visited stay converted.
ConvertResult<void> transcode_ck_record(CheckcodeRecord& record, bool from_big, bool to_big) {
    auto data = transcode_one_record(record.rec_type, record.data, from_big, to_big);
    if (!data) return vek::unexpected(ConvertError::message_text(std::move(data).error()));
    record.data = std::move(*data);
    for (CheckcodeRecord& sub : record.sub_records) {
        if (auto r = transcode_ck_record(sub, from_big, to_big); !r) return r;
    }
    return {};
}

// Categories without a record type are copied whole. In the others, a trailing partial record is
// dropped, just as in transcode_map_table.
TextResult<RawRecordArrays> transcode_record_arrays(const RawRecordArrays& arrays, bool from_big,
                                                    bool to_big) {
    if (from_big == to_big) return arrays;
    RawRecordArrays out;
    for (std::size_t category = 0; category < RawRecordArrays::category_count; ++category) {
        const Bytes& in = arrays.arrays[category];
        if (!has_record(category)) {
            out.arrays[category] = in;
            continue;
        }
        const std::size_t size = record_size(category);
        const auto type = static_cast<std::uint8_t>(category);
        Bytes& to = out.arrays[category];
        to.reserve(in.size());
        for (std::size_t at = 0; in.size() - at >= size; at += size) {
            auto record = swap_record(type, std::span(in).subspan(at, size), from_big, to_big);
            if (!record) return vek::unexpected(fmt::format("record(size {}): {}", size, record.error()));
            to.insert(to.end(), record->begin(), record->end());
        }
    }
    return out;
}

// Visits the champion slots, the cursor item, each tile chain's appended and existing records, and
// then the timer links. It stops at the first failure, leaving the stream partly converted.
ConvertResult<void> transcode_record_stream_objects(RecordStream& stream, bool from_big, bool to_big) {
    for (auto& slots : stream.champion_inventory) {
        for (auto& slot : slots) {
            if (!slot) continue;
            if (auto r = transcode_ck_record(*slot, from_big, to_big); !r) return r;
        }
    }
    if (stream.cursor_item) {
        if (auto r = transcode_ck_record(*stream.cursor_item, from_big, to_big); !r) return r;
    }
    for (TileChain& tile : stream.tile_chains) {
        for (CheckcodeRecord& record : tile.appended_records.records) {
            if (auto r = transcode_ck_record(record, from_big, to_big); !r) return r;
        }
        // An existing chain read carries a bare body and a type rather than a CheckcodeRecord, so
        // it is converted directly and has no sub-records to recurse into.
        for (ExistingChainRead& fixed : tile.existing_chain_reads) {
            auto body = transcode_one_record(fixed.rec_type, fixed.body, from_big, to_big);
            if (!body) return vek::unexpected(ConvertError::message_text(std::move(body).error()));
            fixed.body = std::move(*body);
        }
    }
    for (TimerActuatorLink& link : stream.timer_actuator_links) {
        for (CheckcodeRecord& record : link.chain.records) {
            if (auto r = transcode_ck_record(record, from_big, to_big); !r) return r;
        }
    }
    return {};
}

} // namespace vek_saves::convert
