// Save documents for the document tests: made from builder saves through the
// road a caller takes, edited as JSON trees, and turned back into files.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "support/save_builder.h"

namespace saves_test {

using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

inline Bytes as_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The self-contained document of a save file.
inline ordered_json document_of(const Bytes& file) {
    auto text = vek_convert::save_to_json(file);
    if (!text) throw std::runtime_error(text.error().message());
    return ordered_json::parse(*text);
}

inline ordered_json sample_document(vek_fixtures::Release r, std::uint32_t seed) {
    return document_of(vek_fixtures::sample_save(r, seed).build());
}

// What vek_save_from_json answers: the file, or the error text.
struct Rebuilt {
    bool ok = false;
    Bytes bytes;
    std::string error;
};

inline Rebuilt rebuild(const std::string& text) {
    auto got = vek_convert::save_from_json(as_bytes(text));
    if (!got) return {false, {}, got.error().message()};
    return {true, *got, {}};
}

inline Rebuilt rebuild(const ordered_json& doc) { return rebuild(doc.dump(2)); }

} // namespace saves_test
