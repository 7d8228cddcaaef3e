#pragma once

// How the text of one parts input becomes the engine's value. A parser
// takes the text (blanks already dropped) and either refuses it, giving the
// reason ("is not a positive number of A"), or accepts it and, when given
// the engine's inputs, stores the value there. One kind of text, one
// builder here; the table in parts_input_table.cpp picks one per input.
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "engine/named_values.h"
#include "engine/parts/parts.h"

namespace loop_window {

using input_parser = std::function<std::optional<std::string>(
    const std::string& text, loop_engine::parts::parts_inputs* into)>;

// A positive, finite number in unit; empty: not given (NaN).
input_parser positive_or_empty(double loop_engine::parts::parts_inputs::*field, std::string unit);

// A number between 0 and 1 (both excluded).
input_parser fraction(double loop_engine::parts::parts_inputs::*field);

// NAME=VALUE[, NAME=VALUE]: names each once, positive values.
input_parser free_choices(std::map<std::string, double> loop_engine::parts::parts_inputs::*field);

// One of the names of an enumeration's table.
template <class E>
input_parser one_of(E loop_engine::parts::parts_inputs::*field,
                    std::span<const loop_engine::named_value<E>> names) {
    return [field, names](const std::string& text,
                          loop_engine::parts::parts_inputs* into) -> std::optional<std::string> {
        const std::optional<E> v = loop_engine::value_named(names, text);
        if (!v)
            return "is not " + loop_engine::names_listed(names);
        if (into)
            into->*field = *v;
        return std::nullopt;
    };
}

} // namespace loop_window
