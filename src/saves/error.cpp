/*
 * Builds the two error kinds, each of which fills exactly one optional payload, and forwards
 * message() to that payload. Only a DungeonError exposes a cause, which is the dungeon error's
 * own; a RecordParse has none.
 */
#include "saves/error.h"

#include "support/internal_failure.h"

namespace vek_saves {

Error Error::record_parse(vek_binio::ReadError error) {
    Error e(Kind::RecordParse);
    e.record_.emplace(std::move(error));
    return e;
}

Error Error::dungeon_error(vek_dungeon::Error error) {
    Error e(Kind::DungeonError);
    e.dungeon_.emplace(std::move(error));
    return e;
}

std::string Error::message() const {
    switch (kind_) {
    case Kind::RecordParse:
        return record_->message();
    case Kind::DungeonError:
        return dungeon_->message();
    }
    vek::fail_internal("unknown vek_saves::Error kind");
}

const vek::Error* Error::cause() const { return kind_ == Kind::DungeonError ? dungeon_->cause() : nullptr; }

} // namespace vek_saves
