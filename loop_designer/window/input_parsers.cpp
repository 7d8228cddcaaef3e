/*
 * Makes the parsers that check an input's text and write its value into the parts inputs. Each
 * factory captures the target field as a member pointer and returns a function that gives either
 * an error phrase or nothing for success. With a null destination the function only checks; on an
 * error the destination is left untouched. Numbers go through one helper, so expressions are
 * accepted wherever a number is.
 */
#include "window/input_parsers.h"

#include <cmath>

#include "runtime/expression.h"

namespace loop_window {

namespace parts = loop_engine::parts;

namespace {

// A positive, finite scalar, evaluated as an entry field evaluates it.
std::optional<double> positive_number(const std::string& text) {
    loop_runtime::eval_result r = loop_runtime::evaluate_expression(text);
    // Exactly one element is required, which turns away both lists and empty results.
    if (!r.ok || r.value.data.size() != 1)
        return std::nullopt;
    double v = r.value.data[0];
    // The finite test comes first because NaN <= 0 is false and infinity is positive, so either
    // would pass the second test.
    if (!std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    // Needed before substr, which throws when its start is npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// "C3=1e-9" or "R=10e3, RG=4.7e3": names and positive values, split at
// commas and blanks around the '='s.
std::optional<std::map<std::string, double>> choices_in(const std::string& text) {
    std::map<std::string, double> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string item = trimmed(text.substr(pos, end - pos));
        // Stepping past the comma also ends the loop on the last item, where end is the text's
        // size.
        pos = end + 1;
        // Blank items are skipped, so a trailing comma is accepted and a blank text gives an empty
        // map.
        if (item.empty())
            continue;
        std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        std::string name = trimmed(item.substr(0, eq));
        std::optional<double> v = positive_number(item.substr(eq + 1));
        // A repeated name refuses the whole text: "C3=1e-9, C3=2e-9" fails instead of letting the
        // later value win.
        if (name.empty() || !v || out.count(name))
            return std::nullopt;
        out[name] = *v;
    }
    return out;
}

} // namespace

input_parser positive_or_empty(double parts::parts_inputs::*field, std::string unit) {
    return [field, unit](const std::string& text,
                         parts::parts_inputs* into) -> std::optional<std::string> {
        // Only a text of no characters counts as not given; blanks alone go to the evaluator.
        std::optional<double> v = text.empty() ? parts::not_given : positive_number(text);
        if (!v)
            return "is not a positive number of " + unit;
        if (into)
            into->*field = *v;
        return std::nullopt;
    };
}

input_parser fraction(double parts::parts_inputs::*field) {
    return
        [field](const std::string& text, parts::parts_inputs* into) -> std::optional<std::string> {
            std::optional<double> v = positive_number(text);
            // Both ends are excluded: 0 is refused by positive_number and 1 here, while 0.5
            // passes.
            if (!v || *v >= 1)
                return "is not a number between 0 and 1";
            if (into)
                into->*field = *v;
            return std::nullopt;
        };
}

input_parser free_choices(std::map<std::string, double> parts::parts_inputs::*field) {
    return
        [field](const std::string& text, parts::parts_inputs* into) -> std::optional<std::string> {
            auto v = choices_in(text);
            if (!v)
                return "is not NAME=VALUE (such as C3=1e-9), positive values, each name once";
            // The parsed map replaces the field's earlier choices as a whole, so an empty text
            // clears them.
            if (into)
                into->*field = std::move(*v);
            return std::nullopt;
        };
}

} // namespace loop_window
