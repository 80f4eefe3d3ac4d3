// vek_saves::convert::ConvertError: why a save was not converted between the
// DOS and Macintosh retail releases. The save component's own conversion
// error, apart from the dispatch layer's vek_convert::ConvertError.
#pragma once

#include <cstddef>
#include <string>

#include "support/error.h"
#include "support/result.h"

namespace vek_saves::convert {

class ConvertError final : public vek::Error {
public:
    enum class Kind {
        // A transcoder's or the re-encoder's failure, as a text.
        Message,
        TimerCountOverflow,
        TooManyTimers,
        UnsupportedVariant,
        BetaSource,
        // The target dungeon's maps differ from the save's in number or width.
        MapCountMismatch,
        MapWidthMismatch,
        // The objects of a record stream that was not decoded cannot change
        // byte order or follow a change of map heights or of the timer list.
        RecordStreamNotDecoded,
        // The converted save failed the check it gets before it is returned.
        NotReadBack,
        LinkageInvalid,
    };

    // The DOS retail engine's timer table.
    static constexpr std::size_t dos_timer_table_size = 50;

    static ConvertError message_text(std::string text);
    static ConvertError timer_count_overflow(std::size_t timers);
    static ConvertError too_many_timers(std::size_t timers, std::size_t table_size);
    static ConvertError unsupported_variant();
    static ConvertError beta_source();
    static ConvertError map_count_mismatch(std::size_t save_maps, std::size_t target_maps);
    static ConvertError map_width_mismatch(std::size_t map, std::size_t save_width, std::size_t target_width);
    static ConvertError record_stream_not_decoded();
    static ConvertError not_read_back(std::string text);
    static ConvertError linkage_invalid(std::string text);

    Kind kind() const { return kind_; }
    // Message, NotReadBack and LinkageInvalid: the text they carry.
    const std::string& text() const { return text_; }
    // TimerCountOverflow and TooManyTimers: the number of timers; MapCountMismatch: the save's maps.
    std::size_t count() const { return first_; }
    // TooManyTimers: the table size; MapCountMismatch: the target's maps.
    std::size_t limit() const { return second_; }

    std::string message() const override;

private:
    explicit ConvertError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string text_;
    std::size_t first_ = 0;
    std::size_t second_ = 0;
    std::size_t third_ = 0;
};

template <class T> using ConvertResult = vek::Result<T, ConvertError>;

} // namespace vek_saves::convert
