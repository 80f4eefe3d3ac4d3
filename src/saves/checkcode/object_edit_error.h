// ObjectEditError: why CheckcodeRecord::set_object left a record unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/error.h"
#include "support/result.h"

namespace vek_saves {

class ObjectEditError final : public vek::Error {
public:
    enum class Kind { TypeMismatch, SizeMismatch };

    static ObjectEditError type_mismatch(std::uint8_t record_rec_type, std::uint8_t object_rec_type);
    static ObjectEditError size_mismatch(std::size_t got, std::size_t want);

    Kind kind() const { return kind_; }
    // TypeMismatch: the record's and the object's types.
    std::uint8_t record_rec_type() const { return record_rec_type_; }
    std::uint8_t object_rec_type() const { return object_rec_type_; }
    // SizeMismatch: the object's byte count and the record's body length.
    std::size_t got() const { return got_; }
    std::size_t want() const { return want_; }

    std::string message() const override;
    // The variant and its fields, e.g. "TypeMismatch { record_rec_type: 5, object_rec_type: 0 }".
    std::string debug() const;

    bool operator==(const ObjectEditError& other) const {
        return kind_ == other.kind_ && record_rec_type_ == other.record_rec_type_ &&
               object_rec_type_ == other.object_rec_type_ && got_ == other.got_ && want_ == other.want_;
    }

private:
    explicit ObjectEditError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::uint8_t record_rec_type_ = 0;
    std::uint8_t object_rec_type_ = 0;
    std::size_t got_ = 0;
    std::size_t want_ = 0;
};

} // namespace vek_saves
