// The byte order of a dungeon file and the word codec that reads and writes
// its runs of 16-bit words. Nothing in a dungeon file states its byte order:
// the caller chooses it and passes it to every reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "support/binio/endian.h"

namespace vek_dungeon {

// Little is the DOS release's order, Big the Macintosh release's.
enum class ByteOrder : std::uint8_t { Little = 0, Big = 1 };

// "LE" or "BE".
std::string_view to_string(ByteOrder order);

// The record reader's byte order of the same meaning (the two enumerations are
// numbered differently, so never convert by number).
constexpr vek_binio::Endian to_endian(ByteOrder order) {
    return order == ByteOrder::Big ? vek_binio::Endian::Big : vek_binio::Endian::Little;
}

// The save codec keeps its byte order as a big-endian flag.
constexpr ByteOrder byte_order_from_big_endian(bool big_endian) {
    return big_endian ? ByteOrder::Big : ByteOrder::Little;
}

// A lazy view of the whole 2-byte pairs of a byte run as words; a trailing odd
// byte is not part of it.
class U16Words {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::uint16_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::uint16_t;

        iterator() = default;
        iterator(const std::uint8_t* p, ByteOrder order) : p_(p), order_(order) {}
        std::uint16_t operator*() const {
            const unsigned first = p_[0];
            const unsigned second = p_[1];
            return static_cast<std::uint16_t>(order_ == ByteOrder::Big ? (first << 8) | second
                                                                       : (second << 8) | first);
        }
        iterator& operator++() {
            p_ += 2;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            p_ += 2;
            return old;
        }
        bool operator==(const iterator& other) const { return p_ == other.p_; }

    private:
        const std::uint8_t* p_ = nullptr;
        ByteOrder order_ = ByteOrder::Little;
    };

    U16Words(std::span<const std::uint8_t> bytes, ByteOrder order)
        : bytes_(bytes.first(bytes.size() / 2 * 2)), order_(order) {}

    iterator begin() const { return {bytes_.data(), order_}; }
    iterator end() const { return {bytes_.data() + bytes_.size(), order_}; }
    std::size_t size() const { return bytes_.size() / 2; }

private:
    std::span<const std::uint8_t> bytes_;
    ByteOrder order_;
};

// The words of `bytes`, two bytes each, a trailing odd byte ignored.
inline U16Words decode_u16_iter(std::span<const std::uint8_t> bytes, ByteOrder order) {
    return U16Words(bytes, order);
}

// decode_u16_iter collected into a list.
std::vector<std::uint16_t> decode_u16_words(std::span<const std::uint8_t> bytes, ByteOrder order);

// Two bytes per word, in list order, nothing before, between or after them.
std::vector<std::uint8_t> encode_u16_words(std::span<const std::uint16_t> words, ByteOrder order);

// Appends the encoding of `words` to `out`.
void append_u16_words(std::vector<std::uint8_t>& out, std::span<const std::uint16_t> words, ByteOrder order);

} // namespace vek_dungeon
