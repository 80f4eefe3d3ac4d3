// Shared by the seeders: writes one seed file into the corpus directory.
#pragma once

#include <cstdio>
#include <string>

inline bool write_seed(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
