// vek_saves::json::JsonError: the error of the save document layer. The
// base64 and JSON errors it wraps are its cause; the bit coder's error is
// shown unchanged. Beside the document's own checks (a field of the wrong
// length, a document without its raw sections), the rebuild refuses a
// document that it cannot write so that the file reads back as the document
// says: sections the save's headers cannot describe, lists whose lengths
// disagree with the counts the head of the bit stream holds, a header that
// would be detected as another variant, values that do not fit the bits a
// save stores, and a head that would reach into the flush byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "saves/suppression.h"
#include "saves/variant.h"
#include "support/error.h"
#include "support/result.h"

namespace vek::base64 {
class Error;
}
namespace vek::json {
class Error;
}

namespace vek_saves::json {

class JsonError final : public vek::Error {
public:
    enum class Kind {
        Base64Decode,
        FieldLength,
        WrongVariant,
        Suppression,
        Json,
        // The rebuild's refusals.
        NotWhole,
        TooMany,
        NoRecords,
        LinkCount,
        CountMismatch,
        VariantMismatch,
        LostBits,
        HeadInFlushByte,
        TooDeep,
    };

    static JsonError base64_decode(const vek::base64::Error& error);
    // "field `{}`: expected {} bytes, got {}", also for counts.
    static JsonError field_length(std::string field, std::size_t expected, std::size_t got);
    static JsonError wrong_variant();
    static JsonError suppression(SuppressionError error);
    static JsonError json(const vek::json::Error& error);

    // A section of `length` bytes that is not a whole number of `unit_size`-byte `units`.
    static JsonError not_whole(std::string field, std::size_t length, std::size_t unit_size,
                               std::string_view units);
    // A section of `count` `units`, more than the dungeon header's `header_field` can count.
    static JsonError too_many(std::string field, std::size_t count, std::string_view units,
                              std::string header_field, std::size_t limit);
    // A record array of `length` bytes for a category without records.
    static JsonError no_records(std::size_t category, std::size_t length);
    // A link section of `length` bytes for a map table of `columns` columns.
    static JsonError link_count(std::size_t length, std::size_t columns);
    // A list of `length` entries where `what` announces `count`.
    static JsonError count_mismatch(std::string field, std::size_t length, std::string what,
                                    std::size_t count);
    // A header written for `variant` that detection reads as `detected` (nothing: no save at all).
    static JsonError variant_mismatch(SaveVariant variant, std::uint16_t w_timer_flag,
                                      std::uint16_t unknown_38, std::optional<SaveVariant> detected);
    // A value that the save would store as `read_back`.
    static JsonError lost_bits(std::string field, std::uint64_t value, std::uint64_t read_back);
    // A head of `head_bits` bits that a bit stream of `stream_bytes` bytes
    // does not hold, though it does with the flush byte behind it.
    static JsonError head_in_flush_byte(std::size_t stream_bytes, std::uint64_t head_bits);

    // A chain nested `levels` deep whose JSON form needs `brackets` open at
    // once, more than the `limit` a document may hold.
    static JsonError too_deep(std::string field, std::size_t levels, std::size_t brackets, std::size_t limit);

    Kind kind() const { return kind_; }
    // The field the error names.
    const std::string& field() const { return field_; }

    std::string message() const override;
    const vek::Error* cause() const override;

private:
    explicit JsonError(Kind kind) : kind_(kind) {}
    // An error that names `field` and shows the numbers `a` and `b`.
    JsonError(Kind kind, std::string field, std::uint64_t a, std::uint64_t b)
        : kind_(kind), field_(std::move(field)), a_(a), b_(b) {}

    Kind kind_;
    // The wrapped base64, JSON or bit coder error.
    std::shared_ptr<const vek::Error> inner_;
    std::string field_;
    // Further words of a message (units, the header field, what announces a count).
    std::string words_;
    std::string more_words_;
    // The numbers of the message, in its order.
    std::uint64_t a_ = 0;
    std::uint64_t b_ = 0;
    std::uint64_t c_ = 0;
    std::optional<SaveVariant> variant_;
    std::optional<SaveVariant> detected_;
};

template <class T> using Result = vek::Result<T, JsonError>;

} // namespace vek_saves::json
