// Command strings: the display text of a champion's command-string entry, a
// label, ":", then keyed numbers such as "EX=12" or "DM-3" (a two-letter
// key, an optional "=", an optional "-" and decimal digits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vek_graphics::cmdstr {

struct CmdString {
    std::string text;

    // The text before the first ":", or the whole text when it has none.
    std::string_view label() const;
    // The number after `key` (which must not be empty); 0 when the key does
    // not occur or no digits follow it. The key is found anywhere, also inside
    // a longer word. When it occurs again, the digits there continue the
    // number found so far and a "-" there negates it; an occurrence without
    // digits changes nothing. Arithmetic wraps modulo 2^32.
    std::int32_t value(std::string_view key) const;

    std::int32_t experience() const { return value("EX"); }
    std::int32_t skill_index() const { return value("SK"); }
    std::int32_t defense_class() const { return value("TA"); }
    std::int32_t command_opcode() const { return value("CM"); }
    std::int32_t min_skill_level() const { return value("LV"); }
    std::int32_t damage() const { return value("DM"); }

    bool operator==(const CmdString&) const = default;
};

// The diagnostic form: CmdString { text: "..." }, the text quoted as input.
std::string to_string(const CmdString& command);

} // namespace vek_graphics::cmdstr

namespace vek_graphics {
using cmdstr::CmdString;
} // namespace vek_graphics
