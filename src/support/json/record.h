// Typed JSON reading and writing of the system's records.
//
// A record declares itself as for the fixed-layout reader:
//
//   struct Door {
//       std::uint16_t next_oid = 0;
//       std::uint16_t attributes = 0;
//       static constexpr std::string_view record_name = "Door";
//       template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
//           visit("next_oid", self.next_oid);
//           visit("attributes", self.attributes);
//       }
//   };
//
// and is written as an object of its fields in declaration order. It is read
// from an object (keys in any order; unknown keys skipped, their values still
// checked; a known key twice is "duplicate field `x`" at the key; missing
// required fields "missing field `x`" at the closing brace, in declaration
// order) or from an array of its values in declaration order (too few is
// "invalid length N, expected struct Door with 2 elements", too many
// "trailing characters"). Its texts in messages are "struct <record_name>" and
// "struct <record_name> with <fields> elements" ("element" for one field).
//
// Member types: integers of any width (checked against the width), bool,
// std::string, std::vector<T>, std::array<T, N> (exactly N items),
// std::optional<T>, nested records, enumerations with an EnumNames trait, and
// any type with its own json_read/json_write.
//
// std::optional<T> members are optional: absent or null on input. On output an
// empty one is written as null, or left out when the record declares
// `static constexpr bool json_omit_empty = true;`. In the array form optional
// members may be null, and the array may end where only optional members are
// left.
//
// A type that needs its own form declares either or both of
//   static vek::json::ReadResult<T> json_read(vek::json::Reader&);
//   static void json_write(vek::json::Writer&, const T&);
#pragma once

#include <array>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <fmt/format.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/internal_failure.h"
#include "support/json/reader.h"
#include "support/json/writer.h"

namespace vek::json {

// The names of an enumeration without data, specialized per enumeration:
//
//   template <> struct vek::json::EnumNames<ByteOrder> {
//       static constexpr std::string_view name = "ByteOrder";
//       static constexpr std::array variants{std::pair{ByteOrder::Little, std::string_view("Little")},
//                                            std::pair{ByteOrder::Big, std::string_view("Big")}};
//   };
//
// Written as the variant's name; read from the name as a string or from an
// object whose only key is the name and whose value is null.
template <class E> struct EnumNames;

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires {
    { EnumNames<T>::name } -> std::convertible_to<std::string_view>;
    EnumNames<T>::variants;
};

template <class T>
concept JsonRecord = requires {
    { T::record_name } -> std::convertible_to<std::string_view>;
};

template <class T>
concept CustomRead = requires(Reader& r) {
    { T::json_read(r) } -> std::same_as<ReadResult<T>>;
};

template <class T>
concept CustomWrite = requires(Writer& w, const T& v) {
    T::json_write(w, v);
};

template <class T> void write_value(Writer& w, const T& value);
template <class T> ReadResult<T> read_value(Reader& r);

namespace detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct is_array : std::false_type {};
template <class T, std::size_t N> struct is_array<std::array<T, N>> : std::true_type {};

template <class> inline constexpr bool always_false = false;

// A vector or fixed-size array of integers (not of bool): written in one loop.
template <class T> constexpr bool is_integer_list() {
    if constexpr (is_vector<T>::value || is_array<T>::value) {
        using V = typename T::value_type;
        return std::integral<V> && !std::same_as<V, bool>;
    } else {
        return false;
    }
}

template <class T> constexpr bool omits_empty() {
    if constexpr (requires { T::json_omit_empty; }) {
        return T::json_omit_empty;
    } else {
        return false;
    }
}

// The expected-type text of an integer width: "u8" ... "u64", "i8" ... "i64".
template <std::integral T> constexpr std::string_view integer_name() {
    constexpr std::array<std::string_view, 4> u{"u8", "u16", "u32", "u64"};
    constexpr std::array<std::string_view, 4> s{"i8", "i16", "i32", "i64"};
    constexpr std::size_t idx = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
    return std::is_signed_v<T> ? s[idx] : u[idx];
}

template <std::integral T> ReadResult<T> read_integer(Reader& r) {
    constexpr std::string_view expected = integer_name<T>();
    if (const auto plain = r.plain_unsigned()) {
        if (std::in_range<T>(*plain)) return static_cast<T>(*plain);
        Number n;
        n.u = *plain;
        return unexpected(r.invalid_value(n, expected));
    }
    auto kind = r.peek();
    if (!kind) return unexpected(std::move(kind).error());
    if (*kind != ValueKind::Number) return unexpected(r.invalid_type(expected));
    auto n = r.number();
    if (!n) return unexpected(std::move(n).error());
    switch (n->kind) {
    case Number::Kind::Unsigned:
        if (std::in_range<T>(n->u)) return static_cast<T>(n->u);
        return unexpected(r.invalid_value(*n, expected));
    case Number::Kind::Negative:
        if (std::in_range<T>(n->i)) return static_cast<T>(n->i);
        return unexpected(r.invalid_value(*n, expected));
    case Number::Kind::Float:
        break;
    }
    return unexpected(r.error_here(Error::Kind::InvalidType, fmt::format("invalid type: {}, expected {}",
                                                                         describe_number(*n), expected)));
}

// "unknown variant `x`, expected `A` or `B`" and its other wordings.
std::string unknown_variant_text(std::string_view found, const std::string_view* names, std::size_t count);

template <NamedEnum E> std::string_view enum_name(E value) {
    for (const auto& [v, name] : EnumNames<E>::variants) {
        if (v == value) return name;
    }
    fail_internal("json writer: an enumeration value without a name");
}

template <NamedEnum E> ReadResult<E> enum_from_name(Reader& r, std::string_view name) {
    for (const auto& [v, n] : EnumNames<E>::variants) {
        if (n == name) return v;
    }
    std::array<std::string_view, EnumNames<E>::variants.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = EnumNames<E>::variants[i].second;
    return unexpected(
        r.error_here(Error::Kind::UnknownVariant, unknown_variant_text(name, names.data(), names.size())));
}

// Reads "Name" or {"Name": null}.
template <NamedEnum E> ReadResult<E> read_enum(Reader& r) {
    auto kind = r.peek();
    if (!kind) return unexpected(std::move(kind).error());
    if (*kind == ValueKind::String) {
        auto s = r.string();
        if (!s) return unexpected(std::move(s).error());
        return enum_from_name<E>(r, *s);
    }
    if (*kind != ValueKind::Object) {
        return unexpected(r.invalid_type(fmt::format("enum {}", EnumNames<E>::name)));
    }
    if (auto b = r.begin_object(); !b) return unexpected(std::move(b).error());
    auto key = r.next_key();
    if (!key) return unexpected(std::move(key).error());
    if (!*key) return unexpected(r.error_here(Error::Kind::Syntax, "expected value"));
    auto value = enum_from_name<E>(r, **key);
    if (!value) return value;
    if (auto k = r.peek(); !k) {
        return unexpected(std::move(k).error());
    } else if (*k != ValueKind::Null) {
        return unexpected(r.invalid_type("unit"));
    }
    if (auto n = r.null(); !n) return unexpected(std::move(n).error());
    if (auto end = r.end_object(); !end) return unexpected(std::move(end).error());
    return value;
}

template <class T> std::size_t field_count(T& value) {
    std::size_t n = 0;
    T::fields(value, [&n](std::string_view, auto&) { ++n; });
    return n;
}

template <JsonRecord T> std::string record_type_text() { return fmt::format("struct {}", T::record_name); }

template <JsonRecord T> std::string record_length_text(std::size_t fields) {
    return fmt::format("struct {} with {} element{}", T::record_name, fields, fields == 1 ? "" : "s");
}

// Reads one member's value into `field`, keeping the first error.
template <class F> void read_member(Reader& r, F& field, std::optional<Error>& error) {
    auto got = read_value<F>(r);
    if (!got) {
        error.emplace(std::move(got).error());
    } else {
        field = std::move(*got);
    }
}

// The field names of T in declaration order, gathered once.
template <JsonRecord T> std::span<const std::string_view> field_names() {
    static const std::vector<std::string_view> names = [] {
        T sample{};
        std::vector<std::string_view> out;
        T::fields(sample, [&out](std::string_view name, auto&) { out.push_back(name); });
        return out;
    }();
    return names;
}

// The index of the field called `name`, or the field count when none is.
// Keys mostly come in declaration order, so the field after the previous
// key's is tried first.
inline std::size_t find_field(std::span<const std::string_view> names, std::string_view name,
                              std::size_t hint) {
    const auto same = [name](std::string_view field) {
        return field.size() == name.size() && swar::equal(field.data(), name.data(), name.size());
    };
    if (hint < names.size() && same(names[hint])) return hint;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (same(names[i])) return i;
    }
    return names.size();
}

template <JsonRecord T> ReadResult<T> read_record_object(Reader& r) {
    T out{};
    const auto names = field_names<T>();
    const std::size_t count = names.size();
    ensure(count <= 64, "json record with more than 64 fields");
    std::bitset<64> seen;
    std::size_t hint = 0;
    if (auto b = r.begin_object(); !b) return unexpected(std::move(b).error());
    while (true) {
        auto key = r.next_key();
        if (!key) return unexpected(std::move(key).error());
        if (!*key) break;
        const std::string_view name = **key;
        const std::size_t found = find_field(names, name, hint);
        const bool known = found < count;
        std::optional<Error> error;
        if (known) {
            hint = found + 1;
            if (seen[found]) {
                error.emplace(
                    r.error_here(Error::Kind::DuplicateField, fmt::format("duplicate field `{}`", name)));
            } else {
                seen[found] = true;
                std::size_t index = 0;
                T::fields(out, [&](std::string_view, auto& field) {
                    if (index++ == found) read_member(r, field, error);
                });
            }
        }
        if (!known) {
            if (auto s = r.skip_value(); !s) return unexpected(std::move(s).error());
        }
        if (error) return unexpected(std::move(*error));
    }
    std::optional<Error> missing;
    std::size_t index = 0;
    T::fields(out, [&](std::string_view field_name, auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if (!missing && !seen[index] && !is_optional<F>::value) {
            missing.emplace(
                r.error_here(Error::Kind::MissingField, fmt::format("missing field `{}`", field_name)));
        }
        ++index;
    });
    if (missing) return unexpected(std::move(*missing));
    return out;
}

template <JsonRecord T> ReadResult<T> read_record_array(Reader& r) {
    T out{};
    const std::size_t count = field_count(out);
    if (auto b = r.begin_array(); !b) return unexpected(std::move(b).error());
    std::optional<Error> error;
    bool ended = false;
    std::size_t index = 0;
    T::fields(out, [&](std::string_view, auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if (error) return;
        if (!ended) {
            auto more = r.next_item();
            if (!more) {
                error.emplace(std::move(more).error());
                return;
            }
            ended = !*more;
        }
        if (!ended) {
            read_member(r, field, error);
        } else if (!is_optional<F>::value) {
            error.emplace(
                r.error_here(Error::Kind::InvalidLength, fmt::format("invalid length {}, expected {}", index,
                                                                     record_length_text<T>(count))));
        }
        ++index;
    });
    if (error) return unexpected(std::move(*error));
    if (!ended) {
        if (auto e = r.end_array(); !e) return unexpected(std::move(e).error());
    }
    return out;
}

template <JsonRecord T> ReadResult<T> read_record(Reader& r) {
    auto kind = r.peek();
    if (!kind) return unexpected(std::move(kind).error());
    if (*kind == ValueKind::Object) return read_record_object<T>(r);
    if (*kind == ValueKind::Array) return read_record_array<T>(r);
    return unexpected(r.invalid_type(record_type_text<T>()));
}

template <class V> ReadResult<V> read_vector(Reader& r) {
    if (auto b = r.begin_array(); !b) return unexpected(std::move(b).error());
    V out;
    if constexpr (std::integral<typename V::value_type> && !std::same_as<typename V::value_type, bool>) {
        r.take_plain_items(out);
    }
    while (true) {
        auto more = r.next_item();
        if (!more) return unexpected(std::move(more).error());
        if (!*more) return out;
        auto item = read_value<typename V::value_type>(r);
        if (!item) return unexpected(std::move(item).error());
        out.push_back(std::move(*item));
    }
}

template <class A> ReadResult<A> read_fixed_array(Reader& r) {
    constexpr std::size_t n = std::tuple_size_v<A>;
    auto kind = r.peek();
    if (!kind) return unexpected(std::move(kind).error());
    const auto expected = fmt::format("an array of length {}", n);
    if (*kind != ValueKind::Array) return unexpected(r.invalid_type(expected));
    if (auto b = r.begin_array(); !b) return unexpected(std::move(b).error());
    A out{};
    for (std::size_t i = 0; i < n; ++i) {
        auto more = r.next_item();
        if (!more) return unexpected(std::move(more).error());
        if (!*more) {
            return unexpected(r.error_here(Error::Kind::InvalidLength,
                                           fmt::format("invalid length {}, expected {}", i, expected)));
        }
        auto item = read_value<typename A::value_type>(r);
        if (!item) return unexpected(std::move(item).error());
        out[i] = std::move(*item);
    }
    if (auto e = r.end_array(); !e) return unexpected(std::move(e).error());
    return out;
}

template <JsonRecord T> void write_record(Writer& w, const T& value) {
    w.begin_object();
    T::fields(value, [&w](std::string_view name, const auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (is_optional<F>::value && omits_empty<T>()) {
            if (!field) return;
        }
        w.key(name);
        write_value(w, field);
    });
    w.end_object();
}

} // namespace detail

// Appends `value` at the writer's current place.
template <class T> void write_value(Writer& w, const T& value) {
    if constexpr (CustomWrite<T>) {
        T::json_write(w, value);
    } else if constexpr (std::same_as<T, bool>) {
        w.boolean(value);
    } else if constexpr (std::integral<T>) {
        w.number(value);
    } else if constexpr (std::convertible_to<const T&, std::string_view>) {
        w.string(value);
    } else if constexpr (detail::is_optional<T>::value) {
        if (value) {
            write_value(w, *value);
        } else {
            w.null();
        }
    } else if constexpr (NamedEnum<T>) {
        w.string(detail::enum_name(value));
    } else if constexpr (detail::is_integer_list<T>()) {
        w.numbers(std::span<const typename T::value_type>(value.data(), value.size()));
    } else if constexpr (detail::is_vector<T>::value || detail::is_array<T>::value) {
        w.begin_array();
        for (const auto& item : value)
            write_value(w, item);
        w.end_array();
    } else if constexpr (JsonRecord<T>) {
        detail::write_record(w, value);
    } else {
        static_assert(detail::always_false<T>, "no JSON form for this type");
    }
}

// Reads one value of type T at the reader's current place.
template <class T> ReadResult<T> read_value(Reader& r) {
    if constexpr (CustomRead<T>) {
        return T::json_read(r);
    } else if constexpr (std::same_as<T, bool>) {
        return r.boolean();
    } else if constexpr (std::integral<T>) {
        return detail::read_integer<T>(r);
    } else if constexpr (std::same_as<T, std::string>) {
        auto s = r.string();
        if (!s) return unexpected(std::move(s).error());
        return std::string(*s);
    } else if constexpr (detail::is_optional<T>::value) {
        auto kind = r.peek();
        if (!kind) return unexpected(std::move(kind).error());
        if (*kind == ValueKind::Null) {
            if (auto n = r.null(); !n) return unexpected(std::move(n).error());
            return T();
        }
        auto inner = read_value<typename T::value_type>(r);
        if (!inner) return unexpected(std::move(inner).error());
        return T(std::move(*inner));
    } else if constexpr (NamedEnum<T>) {
        return detail::read_enum<T>(r);
    } else if constexpr (detail::is_vector<T>::value) {
        return detail::read_vector<T>(r);
    } else if constexpr (detail::is_array<T>::value) {
        return detail::read_fixed_array<T>(r);
    } else if constexpr (JsonRecord<T>) {
        return detail::read_record<T>(r);
    } else {
        static_assert(detail::always_false<T>, "no JSON form for this type");
    }
}

// Reads a whole document holding one T; only whitespace may follow it.
template <class T> ReadResult<T> from_text(std::string_view text) {
    Reader r(text);
    auto value = read_value<T>(r);
    if (!value) return value;
    if (auto end = r.finish(); !end) return unexpected(std::move(end).error());
    return value;
}

// Writes `value` as a whole pretty-printed document.
template <class T> std::string to_text(const T& value) {
    std::string out;
    Writer w(out);
    write_value(w, value);
    return out;
}

// Checks that `text` is one well-formed JSON document, keeping nothing.
ReadResult<void> check_document(std::string_view text);

} // namespace vek::json
