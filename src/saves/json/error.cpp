/*
 * Builds the document layer's errors through named factories. Each factory fills the kind, the
 * field name, up to three numbers, extra message words, and either a wrapped inner error or the
 * variants involved. message() picks the text by kind and reads those members back in the order
 * each factory stored them. cause() exposes the wrapped error only for base64 and JSON failures. A
 * suppression error is shown through its own message instead.
 */
#include "saves/json/error.h"

#include <fmt/format.h>

#include "support/base64.h"
#include "support/internal_failure.h"
#include "support/json/error.h"
#include "support/json/record.h"

namespace vek_saves::json {

JsonError JsonError::base64_decode(const vek::base64::Error& error) {
    JsonError e(Kind::Base64Decode);
    // The wrapped error is copied into a shared pointer to const, so copies of this JsonError
    // share it.
    e.inner_ = std::make_shared<const vek::base64::Error>(error);
    return e;
}

JsonError JsonError::field_length(std::string field, std::size_t expected, std::size_t got) {
    // The private constructor stores expected as a_ and got as b_, in the order the message prints
    // them.
    return {Kind::FieldLength, std::move(field), expected, got};
}

JsonError JsonError::wrong_variant() { return JsonError(Kind::WrongVariant); }

JsonError JsonError::suppression(SuppressionError error) {
    JsonError e(Kind::Suppression);
    e.inner_ = std::make_shared<const SuppressionError>(std::move(error));
    return e;
}

JsonError JsonError::json(const vek::json::Error& error) {
    JsonError e(Kind::Json);
    e.inner_ = std::make_shared<const vek::json::Error>(error);
    return e;
}

JsonError JsonError::not_whole(std::string field, std::size_t length, std::size_t unit_size,
                               std::string_view units) {
    // a_ is the length and b_ the unit size; the unit name goes into words_.
    JsonError e(Kind::NotWhole, std::move(field), length, unit_size);
    e.words_ = units;
    return e;
}

JsonError JsonError::too_many(std::string field, std::size_t count, std::string_view units,
                              std::string header_field, std::size_t limit) {
    // a_ is the count and b_ the limit. The header field's name goes into more_words_ because
    // words_ already holds the units.
    JsonError e(Kind::TooMany, std::move(field), count, limit);
    e.words_ = units;
    e.more_words_ = std::move(header_field);
    return e;
}

JsonError JsonError::no_records(std::size_t category, std::size_t length) {
    // The field is named after the category, so category 3 gives "raw_record_arrays[3]"; a_ is the
    // length and b_ the category.
    return {Kind::NoRecords, fmt::format("raw_record_arrays[{}]", category), length, category};
}

JsonError JsonError::link_count(std::size_t length, std::size_t columns) {
    // The field name is fixed. a_ is the section's byte length and b_ the column count of the map
    // table.
    return {Kind::LinkCount, "obj_link_arrays", length, columns};
}

JsonError JsonError::count_mismatch(std::string field, std::size_t length, std::string what,
                                    std::size_t count) {
    JsonError e(Kind::CountMismatch, std::move(field), length, count);
    e.words_ = std::move(what);
    return e;
}

JsonError JsonError::variant_mismatch(SaveVariant variant, std::uint16_t w_timer_flag,
                                      std::uint16_t unknown_38, std::optional<SaveVariant> detected) {
    // The field is always "header"; a_ is the timer flag and b_ unknown_38. This factory always
    // sets variant_, which message() reads without checking.
    JsonError e(Kind::VariantMismatch, "header", w_timer_flag, unknown_38);
    e.variant_ = variant;
    e.detected_ = detected;
    return e;
}

JsonError JsonError::lost_bits(std::string field, std::uint64_t value, std::uint64_t read_back) {
    return {Kind::LostBits, std::move(field), value, read_back};
}

// a_ is the stream's byte count and b_ the head's bit count. The message shows 8 × a_ as the bits
// held, so 200 bytes hold 1600 bits.
JsonError JsonError::head_in_flush_byte(std::size_t stream_bytes, std::uint64_t head_bits) {
    return {Kind::HeadInFlushByte, "bitstream", stream_bytes, head_bits};
}

JsonError JsonError::too_deep(std::string field, std::size_t levels, std::size_t brackets,
                              std::size_t limit) {
    JsonError e(Kind::TooDeep, std::move(field), levels, brackets);
    // The one kind that needs a third number, so the limit goes into c_.
    e.c_ = limit;
    return e;
}

namespace {

// Uses the enum's name text from the JSON support layer, so the message spells a variant as the
// document does.
std::string_view variant_name(SaveVariant v) { return vek::json::detail::enum_name(v); }

} // namespace

std::string JsonError::message() const {
    switch (kind_) {
    case Kind::Base64Decode:
        // The Base64Decode, Suppression and Json factories are the only ones that set inner_,
        // which makes the dereference valid for exactly those kinds.
        return "base64 decode: " + inner_->message();
    case Kind::FieldLength:
        return fmt::format("field `{}`: expected {} bytes, got {}", field_, a_, b_);
    case Kind::WrongVariant:
        return "wrong SaveDump variant for this operation";
    case Kind::Suppression:
        return inner_->message();
    case Kind::Json:
        return "json: " + inner_->message();
    case Kind::NotWhole:
        return fmt::format("field `{}`: {} bytes are not a whole number of {}-byte {}", field_, a_, b_,
                           words_);
    case Kind::TooMany:
        return fmt::format("field `{}`: {} {} are more than the dungeon header's {} can count ({} at most)",
                           field_, a_, words_, more_words_, b_);
    case Kind::NoRecords:
        return fmt::format("field `{}`: {} bytes, but category {} has no records", field_, a_, b_);
    case Kind::LinkCount:
        return fmt::format("field `{}`: {} bytes, but the maps of `map_table` have {} columns, each with a "
                           "2-byte link word",
                           field_, a_, b_);
    case Kind::CountMismatch:
        return fmt::format("field `{}`: {} entries, but {} is {}", field_, a_, words_, b_);
    case Kind::VariantMismatch: {
        // An empty detected_ means detection found no save, so the message says that instead of
        // naming a variant.
        const std::string read_back =
            detected_ ? fmt::format("as {}", variant_name(*detected_)) : std::string("as no save at all");
        return fmt::format(
            "field `{}`: w_timer_flag {} and unknown_38 {} written for {} would be read back {}", field_, a_,
            b_, variant_name(*variant_), read_back);
    }
    case Kind::LostBits:
        return fmt::format("field `{}`: {} does not fit the bits a save stores; it would read back as {}",
                           field_, a_, b_);
    case Kind::HeadInFlushByte:
        return fmt::format("field `{}`: {} bytes hold {} bits, but the gameplay sections take {} and would "
                           "run into `flush_byte`",
                           field_, a_, 8 * a_, b_);
    case Kind::TooDeep:
        return fmt::format("field `{}`: a chain nested {} levels deep needs {} brackets open at once, more "
                           "than the {} a document may hold",
                           field_, a_, b_, c_);
    }
    // Reached only if kind_ holds a value outside the enumerators, because each listed kind
    // returns.
    vek::fail_internal("unknown vek_saves::json::JsonError kind");
}

const vek::Error* JsonError::cause() const {
    // Suppression is left out because message() already returns that error's own text unchanged.
    return kind_ == Kind::Base64Decode || kind_ == Kind::Json ? inner_.get() : nullptr;
}

} // namespace vek_saves::json
