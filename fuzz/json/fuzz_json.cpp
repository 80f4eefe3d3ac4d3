// Any bytes into the JSON reader: an answer or an error, never a crash. A
// document that reads as the typed record is written again and must read
// back to the same text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/record.h"

namespace {

enum class Order { Little, Big };

// Nested record; its fields callback visits the members in declaration order with their JSON
// names, and the optional name may be absent, as in the object seed's extra.
struct Inner {
    std::uint8_t a = 0;
    std::int16_t b = 0;
    std::optional<std::string> name;
    static constexpr std::string_view record_name = "Inner";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("a", self.a);
        visit("b", self.b);
        visit("name", self.name);
    }
};

// The typed target: each member is a different kind of value, so one document covers 64-bit
// integers, bools, enums, fixed arrays, record vectors, nested vectors and optionals.
struct Outer {
    std::uint64_t big = 0;
    bool flag = false;
    Order order = Order::Little;
    std::array<std::uint16_t, 3> fixed{};
    std::vector<Inner> items;
    std::vector<std::vector<std::int32_t>> grid;
    std::optional<Inner> extra;
    static constexpr std::string_view record_name = "Outer";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("big", self.big);
        visit("flag", self.flag);
        visit("order", self.order);
        visit("fixed", self.fixed);
        visit("items", self.items);
        visit("grid", self.grid);
        visit("extra", self.extra);
    }
};

} // namespace

// Gives the enum's JSON spellings, the strings Little and Big that the seeds use for order.
template <> struct vek::json::EnumNames<Order> {
    static constexpr std::string_view name = "Order";
    static constexpr std::array variants{std::pair{Order::Little, std::string_view("Little")},
                                         std::pair{Order::Big, std::string_view("Big")}};
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vek::json::check_document(text);
    auto typed = vek::json::from_text<Outer>(text);
    if (typed) {
        const std::string written = vek::json::to_text(*typed);
        auto again = vek::json::from_text<Outer>(written);
        // Texts, not records, are compared: the written form must parse and write again unchanged.
        if (!again || vek::json::to_text(*again) != written) std::abort();
    } else if (typed.error().message().find(" at line ") == std::string::npos) {
        std::abort();
    }
    return 0;
}
