// A growable byte buffer in one block from malloc, so that a large result can
// be handed over the C boundary as it is, where a std::vector's storage would
// have to be copied into a block that vek_buffer_free can release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "support/checked.h"

namespace vek {

class MallocBytes {
public:
    MallocBytes() = default;
    MallocBytes(const MallocBytes&) = delete;
    MallocBytes& operator=(const MallocBytes&) = delete;
    MallocBytes(MallocBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    MallocBytes& operator=(MallocBytes&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~MallocBytes() { std::free(data_); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // Room for at least n bytes in all.
    void reserve(std::size_t n) {
        if (n > capacity_) reallocate(n);
    }
    // Appends n bytes of unspecified value and answers where they begin; the
    // room grows at least twofold when it runs out.
    std::uint8_t* extend(std::size_t n) {
        const std::size_t needed = add_or_fail(size_, n);
        if (needed > capacity_)
            reallocate(capacity_ > needed / 2 ? mul_or_fail(capacity_, std::size_t{2}) : needed);
        std::uint8_t* at = data_ + size_;
        size_ = needed;
        return at;
    }
    // Gives the room beyond the size back.
    void shrink_to_fit() {
        if (size_ != 0 && size_ < capacity_) reallocate(size_);
    }
    // Hands the block over; the caller releases it with std::free.
    std::uint8_t* release() {
        size_ = capacity_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    void reallocate(std::size_t n) {
        auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, n));
        if (grown == nullptr) throw std::bad_alloc();
        data_ = grown;
        capacity_ = n;
    }

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace vek
