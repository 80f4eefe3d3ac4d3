/*
 * Serializes a Sound as a big-endian 'snd ' resource: the format, a zero reference count, the
 * command count and each command, then the sound header fields, the encode and base-note bytes,
 * and the samples.
 */
#include "support/snd_builder.h"

#include "support/big_endian_bytes.h"

namespace vek_fixtures::snd {

// Six bytes of format, reference count and command count come first, then eight bytes per command,
// so one command puts the header at 14.
std::uint32_t header_offset(const Sound& s) { return static_cast<std::uint32_t>(6 + 8 * s.commands.size()); }

Bytes build(const Sound& s) {
    Bytes out;
    put_be16(out, s.format);
    put_be16(out, 0); // reference count
    put_be16(out, static_cast<std::uint16_t>(s.commands.size()));
    for (const auto& c : s.commands) {
        put_be16(out, c.cmd);
        put_be16(out, c.param1);
        put_be32(out, c.param2.value_or(header_offset(s)));
    }
    put_be32(out, 0); // sample pointer: the samples follow the header
    put_be32(out, s.length.value_or(static_cast<std::uint32_t>(s.samples.size())));
    put_be32(out, s.rate);
    put_be32(out, s.loop_start);
    put_be32(out, s.loop_end);
    out.push_back(s.encode);
    out.push_back(s.base_note);
    out.insert(out.end(), s.samples.begin(), s.samples.end());
    return out;
}

} // namespace vek_fixtures::snd
