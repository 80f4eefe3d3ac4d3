/*
 * Builds and formats the errors raised when a record's object is edited, and lets a
 * CheckcodeRecord's body be read or replaced as a typed DungeonObject. set_object checks the type
 * first and the size second, and replaces data only when both match.
 */
#include <fmt/format.h>

#include "saves/checkcode.h"
#include "saves/checkcode/object_edit_error.h"
#include "support/internal_failure.h"

namespace vek_saves {

ObjectEditError ObjectEditError::type_mismatch(std::uint8_t record_rec_type, std::uint8_t object_rec_type) {
    ObjectEditError e(Kind::TypeMismatch);
    e.record_rec_type_ = record_rec_type;
    e.object_rec_type_ = object_rec_type;
    return e;
}

ObjectEditError ObjectEditError::size_mismatch(std::size_t got, std::size_t want) {
    ObjectEditError e(Kind::SizeMismatch);
    e.got_ = got;
    e.want_ = want;
    return e;
}

// Produces the readable text; debug below gives the same fields in a struct-like form.
std::string ObjectEditError::message() const {
    switch (kind_) {
    case Kind::TypeMismatch:
        return fmt::format("object rec_type {} does not match record rec_type {}", object_rec_type_,
                           record_rec_type_);
    case Kind::SizeMismatch:
        return fmt::format("encoded object is {} bytes but record holds {}", got_, want_);
    }
    // Reached only when kind_ holds neither of the two kinds handled above.
    vek::fail_internal("unknown ObjectEditError kind");
}

std::string ObjectEditError::debug() const {
    switch (kind_) {
    case Kind::TypeMismatch:
        return fmt::format("TypeMismatch {{ record_rec_type: {}, object_rec_type: {} }}", record_rec_type_,
                           object_rec_type_);
    case Kind::SizeMismatch:
        return fmt::format("SizeMismatch {{ got: {}, want: {} }}", got_, want_);
    }
    vek::fail_internal("unknown ObjectEditError kind");
}

vek::Result<void, ObjectEditError> CheckcodeRecord::set_object(bool big_endian, const DungeonObject& object) {
    const std::uint8_t object_type = rec_type_of(object);
    if (object_type != rec_type)
        return vek::unexpected(ObjectEditError::type_mismatch(rec_type, object_type));
    std::vector<std::uint8_t> bytes = object_bytes(object, big_endian);
    // A record's body length is fixed, so an encoded object of a different length is refused and
    // the existing data stays as it was.
    if (bytes.size() != data.size())
        return vek::unexpected(ObjectEditError::size_mismatch(bytes.size(), data.size()));
    data = std::move(bytes);
    return {};
}

// Uses the record's own rec_type. Returns nothing when that type has no record or when data is too
// short for it.
std::optional<DungeonObject> CheckcodeRecord::decode_object(bool big_endian) const {
    return object_from_bytes(rec_type, data, big_endian);
}

} // namespace vek_saves
