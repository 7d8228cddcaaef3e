#pragma once

#include <string>
#include <string_view>

#include "runtime/matrix.h"

namespace loop_runtime {

// The result of evaluating a user's text: a value, or the failure message a
// numeric runtime would give.
struct eval_result {
    bool ok = false;
    matrix value;
    std::string message;
};

// Evaluates a numeric expression typed into an entry field. The grammar is
// deliberately small and closed: decimal numbers with an optional exponent,
// NaN and Inf, unary plus and minus, + - * / ^ and their element-wise forms
// .* ./ .^, parentheses, and bracketed rows (blanks or commas between
// elements, ";" between rows). A user's text is never executed; anything
// else is a parse error. A text of blanks only evaluates to the empty value.
eval_result evaluate_expression(std::string_view text);

} // namespace loop_runtime
