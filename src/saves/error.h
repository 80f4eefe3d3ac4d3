// vek_saves::Error: the save codec's error. A save that does not split into
// its sections carries the record reader's error (with its position or field
// context); an error of the embedded dungeon structures is the dungeon codec's
// own, message and cause forwarded.
#pragma once

#include <optional>
#include <string>

#include "dungeon/error.h"
#include "support/binio/read_error.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_saves {

class Error final : public vek::Error {
public:
    enum class Kind { RecordParse, DungeonError };

    static Error record_parse(vek_binio::ReadError error);
    static Error dungeon_error(vek_dungeon::Error error);

    Kind kind() const { return kind_; }
    // The record reader's error of a RecordParse, else nullptr.
    const vek_binio::ReadError* record_error() const { return record_ ? &*record_ : nullptr; }
    // The dungeon codec's error of a DungeonError, else nullptr.
    const vek_dungeon::Error* dungeon() const { return dungeon_ ? &*dungeon_ : nullptr; }

    std::string message() const override;
    const vek::Error* cause() const override;

private:
    explicit Error(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<vek_binio::ReadError> record_;
    std::optional<vek_dungeon::Error> dungeon_;
};

template <class T> using Result = vek::Result<T, Error>;

} // namespace vek_saves
