/*
 * Converts save files to and from JSON. detect_save picks the release variant and parses the whole
 * file in that variant's byte order. save_document then runs a chosen builder over the parsed save
 * and prints the document, while save_from_json reads a document back and rebuilds the bytes. A
 * failure at any step is wrapped in a ConvertError and returned at once, so each later step runs
 * only on an earlier step's success.
 */
#include <string_view>

#include "convert/convert.h"
#include "convert/save_detect.h"
#include "saves/json/save_dump.h"
#include "saves/save_header.h"

namespace vek_convert {

using Kind = ConvertError::Kind;
using vek_saves::json::SaveDump;

namespace {

using DocumentBuilder = vek_saves::json::Result<SaveDump> (*)(const vek_saves::SaveFile&,
                                                              vek_saves::SaveVariant);

// Detects and parses the save, builds its document and writes it.
Result<std::string> save_document(Input data, DocumentBuilder build) {
    auto detected = detect_save(data);
    if (!detected) return vek::unexpected(std::move(detected).error());
    auto doc = build(detected->save, detected->variant);
    if (!doc) return vek::unexpected(ConvertError(doc.error()));
    auto text = doc->to_pretty_json();
    if (!text) return vek::unexpected(ConvertError(text.error()));
    return std::move(*text);
}

} // namespace

Result<DetectedSave> detect_save(Input data) {
    const auto variant = vek_saves::detect_variant(data);
    // No variant predicate held, so the file is not parsed at all and the result is
    // UnrecognizedSave.
    if (!variant) return vek::unexpected(ConvertError::unrecognized_save());
    DetectedSave out;
    out.variant = *variant;
    // The byte order follows from the variant alone, and the parse below reads every field in it.
    out.big_endian = vek_saves::is_big_endian(*variant);
    auto save = vek_saves::SaveFile::parse(data, out.big_endian);
    if (!save) return vek::unexpected(ConvertError(save.error()));
    out.save = std::move(*save);
    return out;
}

// Only the builder differs between this export and the next; detection, error wrapping and
// printing are shared through save_document.
Result<std::string> save_to_json(Input data) { return save_document(data, &SaveDump::self_contained); }

Result<std::string> save_info_json(Input data) { return save_document(data, &SaveDump::gameplay_only); }

// The export has already made sure that the input is UTF-8.
Result<Bytes> save_from_json(Input data) {
    // The bytes are viewed as characters without copying, so the view lasts only as long as data.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    auto doc = SaveDump::from_json(text);
    if (!doc) return vek::unexpected(ConvertError(Kind::JsonText, doc.error()));
    auto bytes = doc->reconstruct_self_contained();
    if (!bytes) return vek::unexpected(ConvertError(bytes.error()));
    return std::move(*bytes);
}

} // namespace vek_convert
