// The JSON forms of the dungeon's core types. Records (the header, the map
// descriptors, the map bodies, the 13 object records and ObjectTables) are
// written and read through their field declarations by the shared record
// machinery; the byte order is an enumeration written by name ("Little",
// "Big"). Tiles, object ids and the words of the column table, the object
// list and the text database are plain integers, so those three lists are
// bare arrays.
#pragma once

#include <array>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "dungeon/columns.h"
#include "dungeon/endian.h"
#include "dungeon/object_list.h"
#include "dungeon/oid.h"
#include "dungeon/text_database.h"
#include "dungeon/tile.h"
#include "support/json/record.h"

template <> struct vek::json::EnumNames<vek_dungeon::ByteOrder> {
    static constexpr std::string_view name = "ByteOrder";
    static constexpr std::array variants{
        std::pair{vek_dungeon::ByteOrder::Little, std::string_view("Little")},
        std::pair{vek_dungeon::ByteOrder::Big, std::string_view("Big")}};
};

namespace vek_dungeon::json {

// Columns, ObjectList and TextDatabase on their own: bare arrays of words.
// A tile is its byte and an object id its word, as plain integers.
inline void write_json(vek::json::Writer& w, const Columns& c) { vek::json::write_value(w, c.words); }
inline void write_json(vek::json::Writer& w, const ObjectList& l) { vek::json::write_value(w, l.entries); }
inline void write_json(vek::json::Writer& w, const TextDatabase& t) { vek::json::write_value(w, t.words); }
inline void write_json(vek::json::Writer& w, Tile t) { w.number(t.value); }
inline void write_json(vek::json::Writer& w, Oid id) { w.number(id.value); }

// Reads one of those five types: a word list from a bare array of any
// length, a tile from an integer 0 to 255, an object id from one 0 to 65535.
template <class T> vek::json::ReadResult<T> read_json(vek::json::Reader& r) {
    if constexpr (std::is_same_v<T, Tile> || std::is_same_v<T, Oid>) {
        auto value = vek::json::read_value<decltype(T::value)>(r);
        if (!value) return vek::unexpected(std::move(value).error());
        return T{*value};
    } else {
        auto words = vek::json::read_value<std::vector<std::uint16_t>>(r);
        if (!words) return vek::unexpected(std::move(words).error());
        return T{std::move(*words)};
    }
}

} // namespace vek_dungeon::json
