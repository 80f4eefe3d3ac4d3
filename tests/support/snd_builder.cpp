#include "support/snd_builder.h"

namespace vek_fixtures::snd {

namespace {

void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v >> 16));
    put16(out, static_cast<std::uint16_t>(v));
}

} // namespace

std::uint32_t header_offset(const Sound& s) { return static_cast<std::uint32_t>(6 + 8 * s.commands.size()); }

Bytes build(const Sound& s) {
    Bytes out;
    put16(out, s.format);
    put16(out, 0); // reference count
    put16(out, static_cast<std::uint16_t>(s.commands.size()));
    for (const auto& c : s.commands) {
        put16(out, c.cmd);
        put16(out, c.param1);
        put32(out, c.param2.value_or(header_offset(s)));
    }
    put32(out, 0); // sample pointer: the samples follow the header
    put32(out, s.length.value_or(static_cast<std::uint32_t>(s.samples.size())));
    put32(out, s.rate);
    put32(out, s.loop_start);
    put32(out, s.loop_end);
    out.push_back(s.encode);
    out.push_back(s.base_note);
    out.insert(out.end(), s.samples.begin(), s.samples.end());
    return out;
}

} // namespace vek_fixtures::snd
