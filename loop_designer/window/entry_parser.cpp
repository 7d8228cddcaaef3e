/*
 * Turns the text of an entry field into a matrix and then into the engine's entry value.
 * Placeholders give NaN at once, a text with a comma becomes two rows, and anything else is
 * evaluated as it stands and then once more as a bracketed list. Failures travel as NaN, with the
 * reason kept in the runtime's last error until the dialog shows it. The caller's error flag is
 * passed through and only ever raised.
 */
#include "window/entry_parser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/expression.h"

namespace loop_window {

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// One evaluation step of the parser: a failure is kept as lasterr and reads
// as NaN. An empty result is no number either.
matrix evaluate_or_nan(runtime& rt, const std::string& text) {
    eval_result r = evaluate_expression(text);
    if (!r.ok) {
        rt.set_lasterr(r.message);
        return matrix::scalar(nan_value);
    }
    // Handled apart because an empty matrix has no NaN flags and would otherwise pass contains_nan
    // as a good value.
    if (r.value.empty()) {
        rt.set_lasterr("Empty value: a number is needed");
        return matrix::scalar(nan_value);
    }
    return r.value;
}

// The part of `text` from `pos` on, with leading commas skipped, up to the
// next comma; pos moves past it.
std::string next_comma_part(const std::string& text, std::size_t& pos) {
    // Runs of commas count as one separator: "1,,2" gives "1" and then "2". Past the end the part
    // is empty.
    while (pos < text.size() && text[pos] == ',')
        ++pos;
    std::size_t end = text.find(',', pos);
    if (end == std::string::npos)
        end = text.size();
    std::string part = text.substr(pos, end - pos);
    pos = end;
    return part;
}

// A row of the comma form: what the part evaluated to, as a list.
std::vector<double> flattened(const matrix& m) {
    return m.data;
}

} // namespace

// The match is exact, including case and blanks, and the empty text counts as a placeholder.
bool is_placeholder_text(const std::string& text) {
    static const char* const placeholders[] = {"Value?", "",      "NTF?",      "Xmin?",    "Xmax?",
                                               "Ymin?",  "Ymax?", "Passband?", "Stopband?"};
    return std::any_of(std::begin(placeholders), std::end(placeholders),
                       [&](const char* p) { return text == p; });
}

// One row is reduced to one flag, so [1 NaN] gives {true}. With two rows the columns are judged
// apart: [NaN 1; 2 3] gives {true, false}.
std::vector<bool> isnan_new(const matrix& input) {
    if (input.empty())
        return {};
    if (input.rows == 1)
        return {std::any_of(input.data.begin(), input.data.end(),
                            [](double v) { return std::isnan(v); })};
    std::vector<bool> flags(input.cols, false);
    for (std::size_t r = 0; r < input.rows; ++r)
        for (std::size_t c = 0; c < input.cols; ++c)
            if (std::isnan(input.at(r, c)))
                flags[c] = true;
    return flags;
}

bool contains_nan(const matrix& input) {
    std::vector<bool> flags = isnan_new(input);
    // The emptiness test is needed because all_of holds for an empty list.
    return !flags.empty() && std::all_of(flags.begin(), flags.end(), [](bool b) { return b; });
}

string2array_result string2array(runtime& rt, handle handle_object, const std::string& name,
                                 int err) {
    const std::string tval = rt.get(handle_object).string;
    // Returns without a dialog and with err unchanged, since a field not filled in is no mistake.
    if (is_placeholder_text(tval))
        return {matrix::scalar(nan_value), err};
    // A text such as "NaN" evaluates without setting an error, so clearing it first keeps an older
    // message out of the dialog.
    rt.set_lasterr("");

    if (tval.find(',') != std::string::npos) {
        std::size_t pos = 0;
        // The first part becomes the upper row and the second the lower; parts after these are not
        // read.
        std::string b = next_comma_part(tval, pos);
        std::string a = next_comma_part(tval, pos);
        matrix parts[2];
        const std::string* texts[2] = {&b, &a};
        for (int k = 0; k < 2; ++k) {
            parts[k] = evaluate_or_nan(rt, *texts[k]);
            if (contains_nan(parts[k])) {
                err = 1;
                rt.errordlg(rt.lasterr(), "Error: " + name + " = " + values_text(parts[k]));
            }
        }
        std::vector<double> upper = flattened(parts[0]), lower = flattened(parts[1]);
        std::size_t n = std::max(upper.size(), lower.size());
        // The shorter row is filled with zeros so that both fit one matrix: "[1 2],3" becomes [1
        // 2; 3 0].
        upper.resize(n, 0.0);
        lower.resize(n, 0.0);
        matrix out(2, n);
        // Values lie row by row in data, so the lower row starts at offset n.
        std::copy(upper.begin(), upper.end(), out.data.begin());
        std::copy(lower.begin(), lower.end(), out.data.begin() + static_cast<std::ptrdiff_t>(n));
        return {out, err};
    }

    std::string shown = tval;
    matrix out = evaluate_or_nan(rt, tval);
    if (contains_nan(out)) {
        // A plain list ("1e6 2e6") does not evaluate by itself; as a
        // bracketed row it does.
        std::replace(shown.begin(), shown.end(), '[', ' ');
        // Existing brackets are blanked before new ones are added, so a half-typed "[1 2" is
        // retried as "[ 1 2]".
        std::replace(shown.begin(), shown.end(), ']', ' ');
        out = evaluate_or_nan(rt, "[" + shown + "]");
        if (contains_nan(out)) {
            // Only the second failure is reported; the first may just mean that the text was a
            // list.
            err = 1;
            rt.errordlg(rt.lasterr(), "Error: " + name + " = " + shown);
        }
    }
    return {out, err};
}

loop_engine::entry_value to_entry_value(const matrix& m) {
    loop_engine::entry_value v;
    for (std::size_t r = 0; r < m.rows; ++r)
        v.rows.push_back(m.row_values(r));
    // An empty matrix still yields one row holding NaN, so the engine finds an undefined value
    // rather than no rows.
    if (v.rows.empty())
        v.rows.push_back({nan_value});
    return v;
}

} // namespace loop_window
