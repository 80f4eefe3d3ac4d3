// The fixed-layout record reader's error: an inner failure (end of input, an
// assertion about the data, a wrong magic) plus the field-context lines that
// the reader gathered on its way out, innermost first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace vek_binio {

class ReadError final : public vek::Error {
public:
    enum class Kind { Io, Assert, BadMagic };

    // The input ended inside a field: "failed to fill whole buffer".
    static ReadError eof();
    // Another input/output failure, shown with its own text alone.
    static ReadError io(std::string text);
    // A check on the data failed at byte position `pos`.
    static ReadError assertion(std::string message, std::uint64_t pos);
    // A magic value did not match at byte position `pos`; `found` shows the bytes read.
    static ReadError bad_magic(std::uint64_t pos, std::string found);

    // Adds the context line "While parsing field '<field>' in <record>".
    void add_context(std::string_view field, std::string_view record);

    Kind kind() const { return kind_; }
    bool is_eof() const { return kind_ == Kind::Io && text_ == eof_text; }
    std::uint64_t position() const { return pos_; }
    const std::vector<std::string>& context() const { return context_; }

    // The inner failure, then one line per context frame.
    std::string message() const override;

    static constexpr std::string_view eof_text = "failed to fill whole buffer";

private:
    ReadError(Kind kind, std::string text, std::uint64_t pos)
        : kind_(kind), text_(std::move(text)), pos_(pos) {}

    Kind kind_;
    std::string text_;
    std::uint64_t pos_;
    std::vector<std::string> context_;
};

} // namespace vek_binio
