/*
 * Reads the creature frame table, the frame-table entry (1, 0, cls4 10), as a packed array of
 * little-endian CreatureFrame records. Archive::creature_frame_table yields nothing when the entry
 * is absent or inline, and otherwise parses its payload. Parsing rejects an empty payload, or one
 * whose length is not a multiple of frame_size, with an error that carries the length.
 */
#include "graphics/creature_frames.h"

#include <fmt/format.h>

#include "graphics/archive.h"
#include "support/binio/reader.h"
#include "support/internal_failure.h"

namespace vek_graphics::creature_frames {

namespace {

constexpr std::uint8_t table_cls1 = 1;
constexpr std::uint8_t table_cls4 = 10;

} // namespace

std::string CreatureFrameError::message() const {
    return fmt::format("creature frame table payload is {} bytes, not a nonzero multiple of 14",
                       payload_len_);
}

vek::Result<CreatureFrameTable, CreatureFrameError>
CreatureFrameTable::parse(std::span<const std::uint8_t> payload) {
    // Ties frame_size to the encoded layout of CreatureFrame at compile time, so the length check
    // below matches what read_array consumes.
    static_assert(vek_binio::encoded_size<CreatureFrame>() == frame_size);
    // A 28-byte payload gives two frames, while 30 bytes or 0 bytes give an error.
    if (payload.empty() || payload.size() % frame_size != 0)
        return vek::unexpected(CreatureFrameError(payload.size()));
    vek_binio::Reader r(payload);
    auto frames =
        vek_binio::read_array<CreatureFrame>(r, payload.size() / frame_size, vek_binio::Endian::Little);
    // The length is already a whole number of frames, so a short read can only mean a broken
    // invariant.
    if (!frames) vek::fail_internal("creature frames read past their checked length");
    return CreatureFrameTable{std::move(*frames)};
}

} // namespace vek_graphics::creature_frames

namespace vek_graphics {

std::optional<vek::Result<CreatureFrameTable, CreatureFrameError>> Archive::creature_frame_table() const {
    const auto found =
        find(creature_frames::table_cls1, 0, ent1::entry_type::frame_table, creature_frames::table_cls4);
    // An inline value is treated as no table at all, not as an error.
    const auto payload = found ? found->payload() : std::nullopt;
    if (!payload) return std::nullopt;
    return CreatureFrameTable::parse(*payload);
}

} // namespace vek_graphics
