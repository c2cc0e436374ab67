#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

// Hashing for value records. A record compares with `= default` operator== over its
// fields and hashes the same fields, in the same order, with hashValues:
//
//     struct OrderLine {
//         QString sku;
//         QList<int> quantities;
//         bool operator==(const OrderLine&) const = default;
//         std::size_t hash() const { return hashValues(sku, quantities); }
//     };
//
// Lists hash in order; sets and maps hash independently of their iteration order, so
// equal containers filled in different orders hash alike. Numbers hash by value, so a
// JSON 3 and 3.0 (equal under nlohmann's operator==) hash alike too. Records with a
// hash() member work in QSet/QHash and std::unordered_* (std::hash below).
// Records that take part in value equality are final: a derived record compared through
// its base would otherwise be sliced into an equal one.

namespace corvane {

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + std::size_t(0x9e3779b97f4a7c15ULL) + (seed << 12) + (seed >> 4));
}

template <class T>
std::size_t hashValue(const T& value);

template <class... Ts>
std::size_t hashValues(const Ts&... values) {
    std::size_t seed = 0x51ed27u;
    ((seed = hashCombine(seed, hashValue(values))), ...);
    return seed;
}

namespace detail {

template <class T>
concept HasHashMember = requires(const T& t) {
    { t.hash() } -> std::convertible_to<std::size_t>;
};

template <class T>
concept HasQHash = requires(const T& t) {
    { qHash(t, std::size_t{0}) } -> std::convertible_to<std::size_t>;
};

template <class T>
concept StdHashable = requires(const T& t) {
    { std::hash<T>{}(t) } -> std::convertible_to<std::size_t>;
};

// Texts are ranges of characters but hash as one value.
template <class T>
concept TextLike = std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> || std::is_same_v<T, QStringView> ||
                   std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

template <class T>
concept QtKeyValueContainer = requires(const T& t) {
    typename T::key_type;
    typename T::mapped_type;
    t.keyValueBegin();
    t.keyValueEnd();
};

template <class T>
concept Associative = requires { typename T::key_type; } && std::ranges::input_range<const T>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};

template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; } && !std::ranges::range<T>;

// Whole numbers within the exact range of a double hash as that integer, anything else
// as its double value, so that equal numbers of different types hash alike.
inline std::size_t hashNumber(double value) {
    if (value == 0.0) return std::hash<long long>{}(0);  // 0.0 and -0.0 are equal
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.2e18)
        return std::hash<long long>{}(static_cast<long long>(value));
    return std::hash<double>{}(value);
}

// Recurses once per level; decoded values nest at most platform::kMaxJsonNesting deep.
inline std::size_t hashJson(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded: return 0x6e756c6cu;
    case Type::boolean: return hashCombine(1, std::hash<bool>{}(value.get<bool>()));
    // nlohmann compares an integer and a real through double, so hash them the same way.
    case Type::number_integer: return hashNumber(static_cast<double>(value.get<std::int64_t>()));
    case Type::number_unsigned: return hashNumber(static_cast<double>(value.get<std::uint64_t>()));
    case Type::number_float: return hashNumber(value.get<double>());
    case Type::string: return hashCombine(3, std::hash<std::string>{}(value.get_ref<const std::string&>()));
    case Type::binary: return hashCombine(4, std::hash<nlohmann::json>{}(value));
    case Type::array: {
        std::size_t seed = hashCombine(5, value.size());
        for (const auto& item : value) seed = hashCombine(seed, hashJson(item));
        return seed;
    }
    case Type::object: {
        std::size_t seed = hashCombine(6, value.size());
        for (const auto& [key, item] : value.items())  // kept sorted by key
            seed = hashCombine(seed, hashCombine(std::hash<std::string>{}(key), hashJson(item)));
        return seed;
    }
    }
    return 0;
}

// Element hashes are summed after mixing, which does not depend on iteration order.
inline std::size_t mixForSum(std::size_t h) { return hashCombine(0x2545f4914f6cdd1dULL, h); }

}  // namespace detail

template <class T>
std::size_t hashValue(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (detail::HasHashMember<U>) {
        return value.hash();
    } else if constexpr (std::is_same_v<U, nlohmann::json>) {
        return detail::hashJson(value);
    } else if constexpr (std::is_same_v<U, bool>) {
        return std::hash<bool>{}(value);
    } else if constexpr (std::is_arithmetic_v<U>) {
        return detail::hashNumber(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<U>) {
        return std::hash<std::underlying_type_t<U>>{}(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (detail::IsOptional<U>::value) {
        return value ? hashCombine(1, hashValue(*value)) : std::size_t(0x6e6f6e65u);
    } else if constexpr (detail::IsVariant<U>::value) {
        return hashCombine(value.index(), std::visit([](const auto& v) { return hashValue(v); }, value));
    } else if constexpr (std::is_same_v<U, std::monostate>) {
        return 0;
    } else if constexpr (detail::TextLike<U>) {
        if constexpr (detail::HasQHash<U>) return qHash(value, std::size_t{0});
        else return std::hash<U>{}(value);
    } else if constexpr (detail::QtKeyValueContainer<U>) {
        std::size_t sum = 0;
        for (auto it = value.keyValueBegin(); it != value.keyValueEnd(); ++it)
            sum += detail::mixForSum(hashValues((*it).first, (*it).second));
        return hashCombine(value.size(), sum);
    } else if constexpr (detail::Associative<U>) {
        std::size_t sum = 0;
        std::size_t count = 0;
        for (const auto& item : value) {
            sum += detail::mixForSum(hashValue(item));
            ++count;
        }
        return hashCombine(count, sum);
    } else if constexpr (std::ranges::input_range<const U>) {
        std::size_t seed = 0x6c697374u;
        std::size_t count = 0;
        for (const auto& item : value) {
            seed = hashCombine(seed, hashValue(item));
            ++count;
        }
        return hashCombine(seed, count);
    } else if constexpr (detail::TupleLike<U>) {
        return std::apply([](const auto&... items) { return hashValues(items...); }, value);
    } else if constexpr (detail::HasQHash<U>) {
        return qHash(value, std::size_t{0});
    } else if constexpr (detail::StdHashable<U>) {
        return std::hash<U>{}(value);
    } else {
        static_assert(sizeof(U) == 0, "hashValue: no hash for this type; give it a hash() member");
    }
}

// Hashes anything hashValue can, e.g. std::unordered_set<nlohmann::json, ValueHash>.
struct ValueHash {
    template <class T>
    std::size_t operator()(const T& value) const {
        return hashValue(value);
    }
};

}  // namespace corvane

// Records with a hash() member are keys of std::unordered_* and, through Qt's std::hash
// fallback, of QSet and QHash.
template <corvane::detail::HasHashMember T>
struct std::hash<T> {
    std::size_t operator()(const T& value) const noexcept(noexcept(value.hash())) { return value.hash(); }
};
