#pragma once

// Enumerations that users type by name (batch options, design files, the
// Parts window): each enumeration's pairs are written once, as one table,
// and both directions and the list of choices for a message read it.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace loop_engine {

template <class E> struct named_value {
    E value;
    std::string_view name;
};

// The value of that name; empty for a name the table does not hold.
template <class E>
std::optional<E> value_named(std::span<const named_value<E>> table, std::string_view name) {
    for (const named_value<E>& entry : table)
        if (entry.name == name)
            return entry.value;
    return std::nullopt;
}

// The name of a value; the table's first name for a value it does not hold.
template <class E> std::string_view name_of(std::span<const named_value<E>> table, E value) {
    for (const named_value<E>& entry : table)
        if (entry.value == value)
            return entry.name;
    return table.front().name;
}

// "a, b or c": the choices as a message lists them.
template <class E> std::string names_listed(std::span<const named_value<E>> table) {
    std::string out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0)
            out += i + 1 == table.size() ? " or " : ", ";
        out += table[i].name;
    }
    return out;
}

} // namespace loop_engine
