/*
 * Builds the parsers for the budget fields, each bound to one member of the budget by a member
 * pointer. A parser returns nothing when it accepts the text, or the reason for refusing it. The
 * target is written only after the checks pass, so a refusal leaves the old value, and a null
 * target makes the call a check alone.
 */
#include "window/budget_input_parsers.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace loop_window {

namespace parts = loop_engine::parts;

namespace {

// One reader shared by the table parsers and looked up when a parser runs, so parsers built before
// it is set use it too.
table_file_reader& reader() {
    static table_file_reader r;
    return r;
}

// The finite numbers of a text, blanks or commas between; nothing for a
// text with any other word.
std::optional<std::vector<double>> numbers_in(std::string text) {
    for (char& c : text)
        if (c == ',')
            c = ' ';
    std::istringstream words(text);
    std::vector<double> out;
    for (std::string w; words >> w;) {
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        // The whole word must be a number: "3k" is refused, and so are "inf", "nan" and "1e999",
        // which overflows. A blank text gives an empty list, not a refusal.
        if (*end != '\0' || !std::isfinite(v))
            return std::nullopt;
        out.push_back(v);
    }
    return out;
}

} // namespace

input_parser budget_positive(double budget_fields::*field, std::string unit) {
    return [field, unit](const std::string& text,
                         parts::parts_inputs* into) -> std::optional<std::string> {
        const auto v = numbers_in(text);
        // Exactly one number is needed, so a blank entry is refused here.
        if (!v || v->size() != 1 || !((*v)[0] > 0.0))
            return "is not a positive number of " + unit;
        if (into)
            into->budget.*field = (*v)[0];
        return std::nullopt;
    };
}

input_parser budget_non_negative(double budget_fields::*field, std::string unit) {
    return [field, unit](const std::string& text,
                         parts::parts_inputs* into) -> std::optional<std::string> {
        const auto v = numbers_in(text);
        if (!v || v->size() > 1 || (v->size() == 1 && !((*v)[0] >= 0.0)))
            return "is not a number >= 0 of " + unit;
        // A blank entry is accepted and stands for 0.
        if (into)
            into->budget.*field = v->empty() ? 0.0 : (*v)[0];
        return std::nullopt;
    };
}

input_parser budget_level(loop_engine::entry_value budget_fields::*field) {
    return
        [field](const std::string& text, parts::parts_inputs* into) -> std::optional<std::string> {
            const auto v = numbers_in(text);
            // "-150 1000" is stored as the row {-150, 1000}; only the corner has a sign check. A
            // blank entry leaves the level undefined.
            if (!v || v->size() > 3 || (v->size() >= 2 && !((*v)[1] >= 0.0)))
                return "is not \"level [corner [slope]]\" (dBc/Hz, Hz >= 0, dB/decade)";
            if (into)
                into->budget.*field = v->empty() ? loop_engine::entry_value::undefined()
                                                 : loop_engine::entry_value::row(*v);
            return std::nullopt;
        };
}

input_parser
budget_figure_of_merit(std::optional<parts::pll_figure_of_merit> budget_fields::*field) {
    return
        [field](const std::string& text, parts::parts_inputs* into) -> std::optional<std::string> {
            const auto v = numbers_in(text);
            if (!v || v->size() > 2)
                return "is not \"FOM [flicker]\" (dBc/Hz)";
            if (into) {
                auto& out = into->budget.*field;
                // Cleared first, so that a blank entry removes an earlier figure; with one number
                // the flicker stays unset.
                out.reset();
                if (!v->empty()) {
                    out = parts::pll_figure_of_merit{(*v)[0], std::nullopt};
                    if (v->size() == 2)
                        out->flicker = (*v)[1];
                }
            }
            return std::nullopt;
        };
}

input_parser budget_table_file(std::vector<parts::vco_point> budget_fields::*field) {
    return
        [field](const std::string& path, parts::parts_inputs* into) -> std::optional<std::string> {
            std::vector<parts::vco_point> rows;
            // An empty path needs no reader and clears the table. Any other path is read in full
            // even when only checking, so errors in the file show up then.
            if (!path.empty()) {
                if (!reader())
                    return "cannot be read here";
                auto table = reader()(path);
                if (!table)
                    return "cannot be used: " + table.error;
                rows = std::move(*table.value);
            }
            if (into)
                into->budget.*field = std::move(rows);
            return std::nullopt;
        };
}

void set_table_file_reader(table_file_reader r) {
    reader() = std::move(r);
}

} // namespace loop_window
