/*
 * Lays a resource fork out in one pass: resources are grouped by type in the order each type first
 * appears, payloads go into the data section, and the map is written behind them. The two section
 * lengths are only known at the end, so the 16-byte header is filled last, both at byte 0 and at
 * the start of the map. The returned Fork records the absolute position of each part.
 */
#include "support/resfork_builder.h"

#include <algorithm>

namespace vek_fixtures::resfork {

namespace {

// The data section starts here; the bytes before it stay zero apart from the header.
constexpr std::uint32_t data_start = 256;
// The 24 leading map bytes plus the two 16-bit list offsets give 28.
constexpr std::uint16_t type_list_from_map = 28;

struct TypeGroup {
    std::string type;
    std::vector<std::size_t> members;
};

// Keeps each resource's index in the given order under its type; a linear search keeps types in
// first-seen order.
std::vector<TypeGroup> group_by_type(const std::vector<Resource>& resources) {
    std::vector<TypeGroup> groups;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const TypeGroup& g) { return g.type == resources[i].type; });
        if (it == groups.end()) {
            groups.push_back({resources[i].type, {}});
            it = groups.end() - 1;
        }
        it->members.push_back(i);
    }
    return groups;
}

void pad_to(Bytes& out, std::size_t multiple) {
    while (out.size() % multiple != 0)
        out.push_back(0);
}

} // namespace

Fork build_fork(const std::vector<Resource>& resources) {
    Fork f;
    Bytes& out = f.bytes;
    // Reserves the header and padding area so the payloads start at data_start.
    out.assign(data_start, 0);
    f.data_offset = data_start;

    // Data section, in the given order.
    std::vector<std::uint32_t> data_offsets;
    for (const auto& r : resources) {
        f.payloads.push_back(static_cast<std::uint32_t>(out.size()));
        // Reference lists store data offsets relative to the data section, so the first resource
        // is at 0.
        data_offsets.push_back(static_cast<std::uint32_t>(out.size()) - data_start);
        put_be32(out, static_cast<std::uint32_t>(r.payload.size()));
        out.insert(out.end(), r.payload.begin(), r.payload.end());
    }
    const auto data_len = static_cast<std::uint32_t>(out.size()) - data_start;

    // Name list contents and each resource's name offset.
    Bytes names;
    std::vector<std::uint16_t> name_offsets;
    for (const auto& r : resources) {
        if (!r.name) {
            // 0xFFFF marks a resource without a name in its reference.
            name_offsets.push_back(0xFFFF);
            continue;
        }
        name_offsets.push_back(static_cast<std::uint16_t>(names.size()));
        // Names are stored as a length byte followed by the characters.
        names.push_back(static_cast<std::uint8_t>(r.name->size()));
        names.insert(names.end(), r.name->begin(), r.name->end());
    }

    const auto groups = group_by_type(resources);
    f.map_offset = static_cast<std::uint32_t>(out.size());
    const std::size_t map = out.size();
    out.resize(map + 24, 0); // header copy, next-map handle, file reference, attributes
    // Each type entry is 8 bytes, so every type must be four characters for these offsets to hold.
    const std::size_t type_list_len = 2 + 8 * groups.size();
    std::size_t references_len = 0;
    for (const auto& g : groups)
        references_len += 12 * g.members.size();
    // For example, with two types holding 1 and 3 resources: 28 + 18 + 48 = 94.
    const std::size_t name_list_from_map = type_list_from_map + type_list_len + references_len;
    put_be16(out, type_list_from_map);
    put_be16(out, static_cast<std::uint16_t>(name_list_from_map));
    // Makes sure the type list begins exactly type_list_from_map bytes into the map.
    out.resize(map + type_list_from_map, 0);

    f.type_list = static_cast<std::uint32_t>(out.size());
    put_be16(out, static_cast<std::uint16_t>(groups.size() - 1)); // 0xFFFF when there are none
    // Reference list offsets count from the start of the type list, so the first list follows the
    // last type entry.
    std::size_t reference_at = type_list_len;
    for (const auto& g : groups) {
        out.insert(out.end(), g.type.begin(), g.type.end());
        put_be16(out, static_cast<std::uint16_t>(g.members.size() - 1));
        put_be16(out, static_cast<std::uint16_t>(reference_at));
        f.reference_lists.push_back(f.type_list + static_cast<std::uint32_t>(reference_at));
        reference_at += 12 * g.members.size();
    }
    for (const auto& g : groups) {
        for (const std::size_t i : g.members) {
            put_be16(out, static_cast<std::uint16_t>(resources[i].id));
            put_be16(out, name_offsets[i]);
            out.push_back(resources[i].attributes);
            put_be24(out, data_offsets[i]);
            put_be32(out, 0); // handle
        }
    }
    f.name_list = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), names.begin(), names.end());

    const auto map_len = static_cast<std::uint32_t>(out.size() - map);
    // The same header goes at the file start and into the map's header copy.
    for (const std::size_t at : {std::size_t{0}, map}) {
        set_be32(out, at, data_start);
        set_be32(out, at + 4, f.map_offset);
        set_be32(out, at + 8, data_len);
        set_be32(out, at + 12, map_len);
    }
    return f;
}

// The entry descriptors follow the 26 bytes of fixed fields, and the data follows the descriptors.
// With one entry, the data therefore starts at 26 + 12 = 38.
Bytes apple_double(const std::vector<AppleDoubleEntry>& entries, std::uint32_t version) {
    Bytes out = {0x00, 0x05, 0x16, 0x07};
    put_be32(out, version);
    out.resize(24, 0);
    put_be16(out, static_cast<std::uint16_t>(entries.size()));
    auto offset = static_cast<std::uint32_t>(out.size() + 12 * entries.size());
    for (const auto& e : entries) {
        put_be32(out, e.id);
        put_be32(out, offset);
        put_be32(out, static_cast<std::uint32_t>(e.data.size()));
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const auto& e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

Bytes macbinary(const Bytes& fork, const Bytes& data_fork, const std::string& file_name) {
    Bytes out(128, 0);
    // Byte 1 holds the name length and the name starts at byte 2.
    out[1] = static_cast<std::uint8_t>(file_name.size());
    std::copy(file_name.begin(), file_name.end(), out.begin() + 2);
    const std::string type_creator = "MidiSYN ";
    // The 8 bytes at 65 are the file type and creator codes.
    std::copy(type_creator.begin(), type_creator.end(), out.begin() + 65);
    // The data fork length goes at 83 and the resource fork length at 87, both big-endian.
    set_be32(out, 83, static_cast<std::uint32_t>(data_fork.size()));
    set_be32(out, 87, static_cast<std::uint32_t>(fork.size()));
    out.insert(out.end(), data_fork.begin(), data_fork.end());
    pad_to(out, 128);
    out.insert(out.end(), fork.begin(), fork.end());
    pad_to(out, 128);
    return out;
}

} // namespace vek_fixtures::resfork
