#pragma once

#include <string>
#include <vector>

#include "engine/entry_value.h"
#include "runtime/matrix.h"
#include "runtime/runtime.h"
#include "window/runtime_names.h"

namespace loop_window {

struct string2array_result {
    matrix out;
    int err = 0;
};

// The texts that stand in an entry field where no value has been given.
bool is_placeholder_text(const std::string& text);

// Parses the String of an entry field into an array of doubles: a value, a
// row, two rows for a text with a comma, or a single NaN for a placeholder,
// an empty field or a text that does not evaluate. A rejected text sets err
// to 1 and shows an error dialog titled with `name`; err is never cleared.
string2array_result string2array(runtime& rt, handle handle_object, const std::string& name,
                                 int err);

// The NaN test: for a row one flag (any element NaN), otherwise one flag per
// column.
std::vector<bool> isnan_new(const matrix& input);
// The test as a condition: it holds when every flag of isnan_new holds (and
// there is at least one), so an entry whose value passes it is undefined.
bool contains_nan(const matrix& input);

// An entry's value as the engine takes it.
loop_engine::entry_value to_entry_value(const matrix& m);

} // namespace loop_window
