/*
 * Builds parsers that check one typed text and write it into one field of parts_inputs. Each
 * returned function gives an empty result on success or the end of an error sentence, and writes
 * only after the text has passed; with a null target it just checks.
 */
#include "window/search_input_parsers.h"

#include <cmath>

#include "runtime/expression.h"

namespace loop_window {

namespace parts = loop_engine::parts;

namespace {

// A finite scalar, evaluated as an entry field evaluates it.
std::optional<double> finite_number(const std::string& text) {
    loop_runtime::eval_result r = loop_runtime::evaluate_expression(text);
    // A text such as [1 2] evaluates but holds two values, so the size is tested before data[0] is
    // read.
    if (!r.ok || r.value.data.size() != 1 || !std::isfinite(r.value.data[0]))
        return std::nullopt;
    return r.value.data[0];
}

} // namespace

input_parser non_negative_or_empty(double parts::parts_inputs::*field, std::string unit) {
    return [field, unit](const std::string& text,
                         parts::parts_inputs* into) -> std::optional<std::string> {
        std::optional<double> v = text.empty() ? parts::not_given : finite_number(text);
        // An empty text gives NaN, and NaN < 0 is false, so it passes this test.
        if (!v || *v < 0)
            return "is not a number >= 0 of " + unit;
        if (into)
            into->*field = *v;
        return std::nullopt;
    };
}

input_parser count_between(int parts::parts_inputs::*field, int least, int most) {
    return [field, least, most](const std::string& text,
                                parts::parts_inputs* into) -> std::optional<std::string> {
        std::optional<double> v = finite_number(text);
        // With bounds 1 and 5, 2.5 fails the floor test and 6 the range test; what passes fits an
        // int, so the cast below is exact.
        if (!v || *v != std::floor(*v) || *v < least || *v > most)
            return "is not a whole number from " + std::to_string(least) + " to " +
                   std::to_string(most);
        if (into)
            into->*field = static_cast<int>(*v);
        return std::nullopt;
    };
}

input_parser on_off(bool parts::parts_inputs::*field) {
    return
        [field](const std::string& text, parts::parts_inputs* into) -> std::optional<std::string> {
            if (text != "on" && text != "off" && !text.empty())
                return "is not on or off";
            if (into)
                into->*field = text == "on";
            return std::nullopt;
        };
}

} // namespace loop_window
