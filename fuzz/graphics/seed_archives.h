// Builder-made archives for the graphics fuzz targets and the image key of
// one image in each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vek_fuzz_seeds {

struct ArchiveSeed {
    std::string name;
    std::vector<std::uint8_t> bytes;
    // cls1, cls2, cls4 of an image in the archive.
    std::array<std::uint8_t, 3> image;
};

std::vector<ArchiveSeed> archive_seeds();

} // namespace vek_fuzz_seeds
