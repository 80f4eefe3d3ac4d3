#include "saves/records/stream_writer.h"

#include "support/internal_failure.h"

namespace vek_saves {

SuppressionResult<void> write_record_stream(SuppressionEncoder&, const SaveFileFull&,
                                            const vek_dungeon::DungeonMapInfo&, const vek_graphics::Archive*,
                                            bool, std::span<const std::uint8_t>) {
    // Only the full decode builds a record stream with tile chains and map
    // information, and it lands together with the chain coders.
    vek::fail_internal("the record-stream coder is not part of this build");
}

} // namespace vek_saves
