/*
 * Turns a text payload into segments of raw bytes and placeholders, and renders those segments as
 * a string. restore undoes the stored coding byte by byte. parse cuts the result at the first 0
 * byte and gives the bytes before it to Splitter. Splitter cuts out the 2-byte 0x01 escapes and
 * the 5-byte ".Z" macros. to_display_string then decodes each byte run as Shift JIS or lossy
 * UTF-8, depending on the language, and writes each placeholder as a name in braces.
 */
#include "graphics/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "support/internal_failure.h"
#include "support/text/sjis.h"
#include "support/text/utf8_lossy.h"

namespace vek_graphics::text {

namespace {

constexpr std::uint8_t escape_byte = 0x01;
// The placeholder of the hero's name; every other code is a numbered macro.
constexpr std::uint16_t hero_name_code = 7;

bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Splits the restored text bytes [0, end) into segments.
class Splitter {
public:
    Splitter(const std::vector<std::uint8_t>& bytes, std::size_t end) : bytes_(bytes), end_(end) {}

    vek::Result<std::vector<Segment>, TextError> run() {
        std::size_t s = 0;
        while (s < end_) {
            const std::uint8_t b = bytes_[s];
            if (b == escape_byte) {
                // The escape's code byte must come before the terminator; a 0x01 as the last byte
                // is an error at its own offset.
                if (s + 1 >= end_) return vek::unexpected(TextError::escape_truncated(s));
                // The code byte minus 32 wraps as a uint8: '!' (33) gives code 1, and byte 39
                // gives 7, the hero's name.
                s = placeholder(s, 2, static_cast<std::uint8_t>(bytes_[s + 1] - 32));
            } else if (b == '.' && s + 1 < end_ && bytes_[s + 1] == 'Z') {
                // All three digits must lie before the terminator; a trailing ".Z12" is reported
                // as truncated.
                if (s + 4 >= end_) return vek::unexpected(TextError::escape_truncated(s));
                std::uint16_t code = 0;
                for (std::size_t d = s + 2; d <= s + 4; ++d) {
                    if (!is_digit(bytes_[d])) return vek::unexpected(TextError::macro_digits(d, bytes_[d]));
                    // Example: ".Z012" gives 0, then 1, then 12; ".Z007" gives 7, the same
                    // hero-name placeholder as the escape.
                    code = static_cast<std::uint16_t>(code * 10 + (bytes_[d] - '0'));
                }
                s = placeholder(s, 5, code);
            } else {
                ++s;
            }
        }
        // Flushes the text after the last placeholder, or the whole text when there were no
        // placeholders.
        end_run(end_);
        return std::move(segments_);
    }

private:
    // The pending run is the bytes from run_start_ up to `at`; a non-empty
    // one becomes a segment, copied once.
    void end_run(std::size_t at) {
        // Back-to-back placeholders, or one at the very start, leave an empty run, and no segment
        // is made for it.
        if (at == run_start_) return;
        const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(run_start_);
        segments_.emplace_back(Segment::Bytes{{first, first + static_cast<std::ptrdiff_t>(at - run_start_)}});
    }
    // A placeholder of `length` bytes at `at`; the next run starts behind it,
    // where the walk goes on.
    std::size_t placeholder(std::size_t at, std::size_t length, std::uint16_t code) {
        end_run(at);
        segments_.emplace_back(Segment::Placeholder{code, code != hero_name_code});
        run_start_ = at + length;
        return run_start_;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t end_;
    std::vector<Segment> segments_;
    std::size_t run_start_ = 0;
};

} // namespace

TextError TextError::empty() { return TextError(Kind::Empty, 0, 0); }

TextError TextError::no_terminator(std::uint8_t final_byte) {
    return TextError(Kind::NoTerminator, 0, final_byte);
}

TextError TextError::escape_truncated(std::size_t offset) {
    return TextError(Kind::EscapeTruncated, offset, 0);
}

TextError TextError::macro_digits(std::size_t offset, std::uint8_t byte) {
    return TextError(Kind::MacroDigits, offset, byte);
}

std::string TextError::message() const {
    switch (kind_) {
    case Kind::Empty:
        return "dtText payload empty (no NUL terminator)";
    case Kind::NoTerminator:
        return fmt::format("dtText has no NUL terminator (final decoded byte is 0x{:02x})", byte_);
    case Kind::EscapeTruncated:
        return fmt::format("dtText macro escape truncated at offset {}", offset_);
    case Kind::MacroDigits:
        return fmt::format("dtText '.Z' macro digits non-numeric at offset {}: 0x{:02x}", offset_, byte_);
    }
    // Reached only if kind_ holds a value outside the switch.
    vek::fail_internal("unknown TextError kind");
}

std::vector<std::uint8_t> restore(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out(payload.size());
    std::uint8_t counter = 0;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // Each byte is inverted, then the position counter is subtracted; the counter wraps every
        // 256 bytes. Example: at i = 2, a stored 0xF0 becomes 0x0F - 2 = 0x0D.
        out[i] = static_cast<std::uint8_t>(~payload[i] - counter);
        ++counter;
    }
    return out;
}

vek::Result<Text, TextError> Text::parse(std::span<const std::uint8_t> payload, Language language) {
    if (payload.empty()) return vek::unexpected(TextError::empty());
    const std::vector<std::uint8_t> bytes = restore(payload);
    // The first 0 ends the text, and any bytes after it are ignored.
    const auto terminator = std::find(bytes.begin(), bytes.end(), 0);
    // The error carries the last restored byte, since there is no 0 byte to point at.
    if (terminator == bytes.end()) return vek::unexpected(TextError::no_terminator(bytes.back()));
    const auto end = static_cast<std::size_t>(terminator - bytes.begin());
    auto segments = Splitter(bytes, end).run();
    if (!segments) return vek::unexpected(std::move(segments).error());
    return Text{std::move(*segments), language};
}

std::string Text::to_display_string() const {
    const bool japanese = language.kind() == Language::Japanese;
    std::string out;
    for (const Segment& segment : segments) {
        if (const auto* run = segment.bytes()) {
            out +=
                japanese ? vek::text::decode_shift_jis(run->bytes) : vek::text::decode_utf8_lossy(run->bytes);
        } else if (const auto* p = segment.placeholder(); !p->is_macro) {
            out += "{hero_name}";
        } else {
            // The doubled braces are literal, so code 12 is written as "{macro_12}".
            fmt::format_to(std::back_inserter(out), "{{macro_{}}}", p->code);
        }
    }
    return out;
}

} // namespace vek_graphics::text
