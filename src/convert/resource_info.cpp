/*
 * Lists a resource fork as JSON: each entry becomes a row holding its type code and optional name,
 * both decoded as lossy UTF-8, plus its id and payload length, and all rows are written as one
 * JSON value.
 */
#include "convert/resource_info.h"

#include "support/text/utf8_lossy.h"

namespace vek_convert {

ResourceInfo ResourceInfo::from_entry(const vek_music::ResourceEntry& entry) {
    ResourceInfo row;
    row.type_code = vek::text::decode_utf8_lossy(entry.type_code);
    row.id = entry.id;
    if (entry.name) row.name = vek::text::decode_utf8_lossy(*entry.name);
    row.payload_len = entry.payload.size();
    return row;
}

std::string resource_list_json(const vek_music::ResourceFork& fork) {
    std::vector<ResourceInfo> rows;
    rows.reserve(fork.entries().size());
    for (const auto& entry : fork.entries())
        rows.push_back(ResourceInfo::from_entry(entry));
    std::string out;
    vek::json::Writer w(out);
    vek::json::write_value(w, rows);
    return out;
}

} // namespace vek_convert
