/*
 * Builds and describes ConvertError: wrapping kinds defer to the wrapped component error for
 * message and cause, while the own-text kinds give fixed text, with ImageDecode appending the
 * image error's text.
 */
#include "convert/error.h"

#include "support/internal_failure.h"

namespace vek_convert {

namespace {
// Relies on the enum's order: every kind up to FtlFormat wraps a component error and every later
// kind carries its own text, so a new wrapping kind has to be declared before FtlFormat.
bool is_wrapping(ConvertError::Kind kind) { return kind <= ConvertError::Kind::FtlFormat; }
} // namespace

void ConvertError::require_wrapping(Kind kind) {
    vek::ensure(is_wrapping(kind), "ConvertError: kind does not wrap a component error");
}

ConvertError ConvertError::image_decode(std::string image_error_text) {
    return ConvertError(Kind::ImageDecode, std::move(image_error_text));
}
ConvertError ConvertError::no_image_record() { return ConvertError(Kind::NoImageRecord); }
ConvertError ConvertError::unrecognized_dungeon() { return ConvertError(Kind::UnrecognizedDungeon); }
ConvertError ConvertError::unrecognized_save() { return ConvertError(Kind::UnrecognizedSave); }
ConvertError ConvertError::resource_not_found() { return ConvertError(Kind::ResourceNotFound); }

std::string ConvertError::message() const {
    switch (kind_) {
    case Kind::ImageDecode:
        return "graphics image decode failed: " + text_;
    case Kind::NoImageRecord:
        return "no image record for the requested (cls1, cls2, cls4) tuple";
    case Kind::UnrecognizedDungeon:
        return "unrecognized dungeon.dat: no byte order produced a plausible header";
    case Kind::UnrecognizedSave:
        return "unrecognized savegame: no byte order or variant predicate matched";
    case Kind::ResourceNotFound:
        return "resource not found for the requested (type, id)";
    default:
        // Only wrapping kinds reach here, since the five own-text kinds are all handled above, so
        // inner_ is set.
        return inner_->message();
    }
}

const vek::Error* ConvertError::cause() const {
    // SkprojectDump reports no cause although it wraps an error; own-text kinds have no inner
    // error to ask.
    if (!is_wrapping(kind_) || kind_ == Kind::SkprojectDump) return nullptr;
    return inner_->cause();
}

} // namespace vek_convert
