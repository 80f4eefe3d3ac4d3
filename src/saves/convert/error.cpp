/*
 * Holds the factories and the message text for the save converter's errors. Each factory sets the
 * kind and fills only the fields that kind reads back: text_ for the three text kinds, and first_,
 * second_ and third_ for the numeric ones. Every other field keeps its default of 0 or empty.
 * message() turns the kind and those fields into the text shown to the user, so a factory and its
 * case in the switch must agree on which field holds which value.
 */
#include "saves/convert/error.h"

#include <fmt/format.h>

#include "support/internal_failure.h"

namespace vek_saves::convert {

ConvertError ConvertError::message_text(std::string text) {
    ConvertError e(Kind::Message);
    e.text_ = std::move(text);
    return e;
}

ConvertError ConvertError::timer_count_overflow(std::size_t timers) {
    ConvertError e(Kind::TimerCountOverflow);
    e.first_ = timers;
    return e;
}

// first_ and second_ are what count() and limit() return. The caller passes dos_timer_table_size
// as the limit, not the smaller count at which conversion is refused.
ConvertError ConvertError::too_many_timers(std::size_t timers, std::size_t table_size) {
    ConvertError e(Kind::TooManyTimers);
    e.first_ = timers;
    e.second_ = table_size;
    return e;
}

ConvertError ConvertError::unsupported_variant() { return ConvertError(Kind::UnsupportedVariant); }

ConvertError ConvertError::beta_source() { return ConvertError(Kind::BetaSource); }

// The save's map count goes to first_ and the target's to second_, matching count() and limit().
ConvertError ConvertError::map_count_mismatch(std::size_t save_maps, std::size_t target_maps) {
    ConvertError e(Kind::MapCountMismatch);
    e.first_ = save_maps;
    e.second_ = target_maps;
    return e;
}

// third_ has no accessor, so the target width is reachable only through message().
ConvertError ConvertError::map_width_mismatch(std::size_t map, std::size_t save_width,
                                              std::size_t target_width) {
    ConvertError e(Kind::MapWidthMismatch);
    e.first_ = map;
    e.second_ = save_width;
    e.third_ = target_width;
    return e;
}

ConvertError ConvertError::record_stream_not_decoded() { return ConvertError(Kind::RecordStreamNotDecoded); }

ConvertError ConvertError::not_read_back(std::string text) {
    ConvertError e(Kind::NotReadBack);
    e.text_ = std::move(text);
    return e;
}

ConvertError ConvertError::linkage_invalid(std::string text) {
    ConvertError e(Kind::LinkageInvalid);
    e.text_ = std::move(text);
    return e;
}

// Every enumerator returns from the switch. Control reaches the failure after it only if kind_
// holds a value outside the enumeration.
std::string ConvertError::message() const {
    switch (kind_) {
    case Kind::Message:
        return fmt::format("decode during transcode: {}", text_);
    case Kind::TimerCountOverflow:
        return fmt::format("Mac timer count {} exceeds the DOS 8-bit field; pass --force to clamp", first_);
    case Kind::TooManyTimers:
        return fmt::format(
            "save has {} active timers; the DOS retail engine's timer table holds only {} and timer-dense "
            "areas (e.g. the Ruzizadur void-gate endgame) overflow it at runtime (SYSTEM ERROR 45). Pass "
            "--force to convert anyway.",
            first_, second_);
    // The kinds that carry no fields return fixed text.
    case Kind::UnsupportedVariant:
        return "only Mac-US <-> DOS-EN retail is supported";
    case Kind::BetaSource:
        return "source is a DOS Beta v0.9 save; converting Beta saves is not supported";
    case Kind::MapCountMismatch:
        return fmt::format("save has {} maps but the target dungeon has {}; converting to a dungeon with "
                           "another number of maps is not supported",
                           first_, second_);
    case Kind::MapWidthMismatch:
        return fmt::format("map {} is {} columns wide in the save but {} in the target dungeon; converting "
                           "to a map of another width is not supported",
                           first_, second_, third_);
    // This text covers all three causes that convert_save tests before refusing: a change of byte
    // order, of map height, or of timer count.
    case Kind::RecordStreamNotDecoded:
        return "source's record stream is not decoded in full; its objects cannot follow a change of byte "
               "order, map height or timer count";
    case Kind::NotReadBack:
        return fmt::format("converted save does not read back: {}", text_);
    case Kind::LinkageInvalid:
        return fmt::format("converted save fails the linkage check: {}", text_);
    }
    vek::fail_internal("unknown ConvertError kind");
}

} // namespace vek_saves::convert
