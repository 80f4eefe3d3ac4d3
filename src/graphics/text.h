// Texts of the graphics archive (entry type 5), stored as dtText: a
// scrambled, NUL-terminated byte string. Once restored, the bytes before the
// first 0 are the text, in which
//
//   01 b          is a placeholder with the code (b − 32) mod 256 (b = 0x27,
//                 code 7, is the hero's name);
//   ".Z" d d d    is a placeholder with the three-digit code ddd;
//   anything else is text in the code page of the text's language.
//
// A Text keeps the runs of text bytes as restored and decodes them only when
// it is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "graphics/ent1.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_graphics::text {

class TextError final : public vek::Error {
public:
    enum class Kind { Empty, NoTerminator, EscapeTruncated, MacroDigits };

    static TextError empty();
    // `final_byte` is the last restored byte of the payload.
    static TextError no_terminator(std::uint8_t final_byte);
    static TextError escape_truncated(std::size_t offset);
    static TextError macro_digits(std::size_t offset, std::uint8_t byte);

    Kind kind() const { return kind_; }
    // Offsets count bytes from the start of the payload (0 for Empty and NoTerminator).
    std::size_t offset() const { return offset_; }
    // The final byte of NoTerminator or the offending byte of MacroDigits, else 0.
    std::uint8_t byte() const { return byte_; }

    std::string message() const override;
    bool operator==(const TextError& other) const {
        return kind_ == other.kind_ && offset_ == other.offset_ && byte_ == other.byte_;
    }

private:
    TextError(Kind kind, std::size_t offset, std::uint8_t byte) : kind_(kind), offset_(offset), byte_(byte) {}

    Kind kind_;
    std::size_t offset_;
    std::uint8_t byte_;
};

// One piece of a text: a non-empty run of text bytes, or a placeholder.
class Segment {
public:
    struct Bytes {
        std::vector<std::uint8_t> bytes;
        bool operator==(const Bytes&) const = default;
    };
    struct Placeholder {
        std::uint16_t code = 0;
        // False exactly for code 7, the hero's name.
        bool is_macro = true;
        bool operator==(const Placeholder&) const = default;
    };

    Segment(Bytes bytes) : value_(std::move(bytes)) {}
    Segment(Placeholder placeholder) : value_(placeholder) {}

    // The run's bytes, or nullptr for a placeholder.
    const Bytes* bytes() const { return std::get_if<Bytes>(&value_); }
    // The placeholder, or nullptr for a run of bytes.
    const Placeholder* placeholder() const { return std::get_if<Placeholder>(&value_); }

    bool operator==(const Segment&) const = default;

private:
    std::variant<Bytes, Placeholder> value_;
};

// The stored bytes restored: each the complement of the stored byte minus a
// counter that starts at 0 and steps by 1 per byte, modulo 256.
std::vector<std::uint8_t> restore(std::span<const std::uint8_t> payload);

struct Text {
    // In text order; two runs of bytes never follow each other.
    std::vector<Segment> segments;
    // The language the payload was looked up in; it chooses how runs are decoded.
    Language language = Language::Untranslated;

    // Restores the payload and splits its text into runs and placeholders.
    // The language is only stored.
    static vek::Result<Text, TextError> parse(std::span<const std::uint8_t> payload, Language language);

    // Runs decoded as Shift_JIS (Japanese, with byte-order-mark sniffing) or
    // as UTF-8 (every other language), malformed sequences as U+FFFD; the
    // hero's name as "{hero_name}", other placeholders as "{macro_N}".
    std::string to_display_string() const;

    bool operator==(const Text&) const = default;
};

} // namespace vek_graphics::text
