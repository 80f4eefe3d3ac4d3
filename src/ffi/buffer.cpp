/*
 * Builds the VekBuffer records that the C functions return: a failure carries a malloc'd message
 * and null data, and a success carries a malloc'd copy, an adopted block or the shared empty
 * marker. release frees what these builders allocate, and the marker's zero length keeps it from
 * ever reaching free.
 */
#include "ffi/buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vek_ffi {

namespace {

// The data pointer of an empty success: non-null, never read, never released.
const std::uint8_t empty_marker = 0;

template <class Container>
VekBuffer from_result(const vek::Result<Container, vek_convert::ConvertError>& result) {
    // The data of std::string is char, hence the cast to bytes.
    if (!result) return err(result.error().message());
    const auto& value = *result;
    return ok_bytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

} // namespace

VekBuffer err(std::string_view message) noexcept {
    auto* text = static_cast<char*>(std::malloc(message.size() + 1));
    // With no memory for the message, the record comes back with all three fields null.
    if (text == nullptr) return VekBuffer{nullptr, 0, nullptr};
    for (std::size_t i = 0; i < message.size(); ++i)
        text[i] = message[i] == '\0' ? ' ' : message[i];
    text[message.size()] = '\0';
    return VekBuffer{nullptr, 0, text};
}

// C++ containers cannot hand over their storage, so the result is copied once
// into a block of exactly its length that vek_buffer_free can release.
VekBuffer ok_bytes(const std::uint8_t* data, std::size_t len) {
    if (len == 0) return VekBuffer{const_cast<std::uint8_t*>(&empty_marker), 0, nullptr};
    auto* block = static_cast<std::uint8_t*>(std::malloc(len));
    // Thrown rather than returned; inside the guard around each export it becomes the
    // internal-failure text.
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, data, len);
    return VekBuffer{block, len, nullptr};
}

VekBuffer adopt_bytes(vek::MallocBytes&& bytes) noexcept {
    if (bytes.size() == 0) return VekBuffer{const_cast<std::uint8_t*>(&empty_marker), 0, nullptr};
    const std::size_t len = bytes.size();
    return VekBuffer{bytes.release(), len, nullptr};
}

VekBuffer from_result_block(vek::Result<vek::MallocBytes, vek_convert::ConvertError>&& result) {
    if (!result) return err(result.error().message());
    return adopt_bytes(std::move(*result));
}

VekBuffer from_result_bytes(const vek::Result<std::vector<std::uint8_t>, vek_convert::ConvertError>& result) {
    return from_result(result);
}

VekBuffer from_result_string(const vek::Result<std::string, vek_convert::ConvertError>& result) {
    return from_result(result);
}

void release(VekBuffer buffer) noexcept {
    std::free(buffer.error);
    // A zero-length success is the marker, so it is skipped, and freeing a null error does
    // nothing.
    if (buffer.data != nullptr && buffer.len != 0) std::free(buffer.data);
}

} // namespace vek_ffi
