/*
 * Turns a parsed song into the flat event list the FM synthesizer plays. Each track's Delta ticks
 * are summed into absolute times, and every note, controller, program and pitch-bend event is
 * stamped with the time it falls at. The stamps of all tracks are then stable-sorted together and
 * turned back into gaps between neighbouring entries. The other HMP event kinds only move time
 * forward through their Deltas and produce no entry.
 */
#include <algorithm>
#include <optional>
#include <type_traits>

#include "music/hmp/hmp.h"

namespace vek_music {

namespace {

// An event stamped with its absolute tick from its track's start, held in 64 bits while the
// track's 32-bit deltas are summed.
struct Stamped {
    std::uint64_t time;
    OplEvent event;
};

// The FM event of an HMP event, or nothing for the kinds the synthesizer ignores.
std::optional<OplEvent> opl_event_of(const hmp::Event& e) {
    return std::visit(
        [](const auto& ev) -> std::optional<OplEvent> {
            using E = std::decay_t<decltype(ev)>;
            if constexpr (std::is_same_v<E, hmp::NoteOn>) {
                return OplNoteOn{ev.channel, ev.key, ev.velocity};
            } else if constexpr (std::is_same_v<E, hmp::NoteOff>) {
                return OplNoteOff{ev.channel, ev.key};
            } else if constexpr (std::is_same_v<E, hmp::Control>) {
                return OplControl{ev.channel, ev.controller, ev.value};
            } else if constexpr (std::is_same_v<E, hmp::Program>) {
                return OplProgram{ev.channel, ev.program};
            } else if constexpr (std::is_same_v<E, hmp::PitchBend>) {
                // The data bytes are joined as 14 bits and shifted so the centre is zero: lsb 0x00
                // with msb 0x40 gives 8192 - 8192 = 0, and lsb 0x7F with msb 0x7F gives 16383 -
                // 8192 = 8191.
                const int bend = ((ev.msb * 128) | ev.lsb) - 8192;
                return OplPitchBend{ev.channel, static_cast<std::int16_t>(bend)};
            } else {
                return std::nullopt;
            }
        },
        e);
}

} // namespace

OplEventList Hmp::to_opl_events() const {
    std::vector<Stamped> all;
    for (const auto& track : tracks) {
        std::uint64_t time = 0;
        for (const auto& e : track.events) {
            if (const auto* d = std::get_if<hmp::Delta>(&e)) {
                time += d->ticks;
            } else if (auto opl = opl_event_of(e)) {
                all.push_back({time, std::move(*opl)});
            }
        }
    }
    // Stable, and all was filled track by track in stream order, so entries with equal times keep
    // exactly that order.
    std::stable_sort(all.begin(), all.end(),
                     [](const Stamped& a, const Stamped& b) { return a.time < b.time; });
    OplEventList out;
    out.bpm = bpm;
    out.events.reserve(all.size());
    std::uint64_t previous = 0;
    for (auto& s : all) {
        // Each entry's delta is its gap to the one before: times 10, 12, 15 become deltas 10, 2,
        // 3.
        out.events.push_back({static_cast<std::uint32_t>(s.time - previous), std::move(s.event)});
        previous = s.time;
    }
    return out;
}

} // namespace vek_music
