/*
 * Turns the text of a numeric expression into a matrix value, and matrices back into short texts.
 * The text is first split into a full list of tokens, then a recursive-descent parser computes the
 * result as it reads, with no syntax tree in between: each grammar level calls the next tighter
 * one and combines the returned matrices. Blanks survive as flags on the tokens because they
 * separate elements inside brackets. Errors at any depth are thrown as one private exception type,
 * which the entry point turns into a message.
 */
#include "runtime/expression.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

namespace loop_runtime {

std::string size_text(const matrix& m) {
    return std::to_string(m.rows) + "x" + std::to_string(m.cols);
}

// Lists the elements in storage order, so the shape is lost; size_text gives that. NaN and
// infinities are spelled out by hand because printf would write them in lower case, and "%g" keeps
// six significant digits.
std::string values_text(const matrix& m) {
    std::string out;
    for (double v : m.data) {
        if (!out.empty())
            out += ' ';
        if (std::isnan(v)) {
            out += "NaN";
        } else if (std::isinf(v)) {
            out += v > 0 ? "Inf" : "-Inf";
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v);
            out += buf;
        }
    }
    return out;
}

namespace {

enum class tok_kind { number, ident, op, end };

// One lexical unit. The two blank flags let the parser tell "[1 -2]" from "[1 - 2]", and pos is
// the zero-based offset that error messages point at.
struct token {
    tok_kind kind = tok_kind::end;
    std::string text; // operator spelling or identifier
    double number = 0.0;
    std::size_t pos = 0;
    bool space_before = false;
    bool space_after = false;
};

// The one exception type evaluate_expression catches. Anything else, such as std::bad_alloc,
// passes through to its caller.
struct eval_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool is_blank(char c) {
    // A newline counts as a plain blank, so inside brackets it separates elements and does not
    // start a new row.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Quotes the rest of the text from pos and gives a column counted from 1: for "1 + $" the offset
// is 4 and the message names column 5.
[[noreturn]] void parse_error_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        throw eval_failure("Parse error near the end of \"" + std::string(text) + "\"");
    throw eval_failure("Parse error near \"" + std::string(text.substr(pos)) + "\" (column " +
                       std::to_string(pos + 1) + ")");
}

// The list always ends with an end token, even for empty text, so the parser can look at the
// current token without a bounds check.
std::vector<token> tokenize(std::string_view text) {
    std::vector<token> out;
    std::size_t i = 0;
    bool blank = false;
    while (i < text.size()) {
        char c = text[i];
        if (is_blank(c)) {
            blank = true;
            ++i;
            continue;
        }
        token t;
        t.pos = i;
        t.space_before = blank;
        blank = false;
        if (is_digit(c) || (c == '.' && i + 1 < text.size() && is_digit(text[i + 1]))) {
            std::size_t j = i;
            while (j < text.size() && is_digit(text[j]))
                ++j;
            if (j < text.size() && text[j] == '.') {
                ++j;
                while (j < text.size() && is_digit(text[j]))
                    ++j;
            }
            if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
                // The exponent is scanned with its own index and needs at least one digit; "1e+"
                // is reported from the start of the number, not from the "e".
                std::size_t k = j + 1;
                if (k < text.size() && (text[k] == '+' || text[k] == '-'))
                    ++k;
                if (k >= text.size() || !is_digit(text[k]))
                    parse_error_at(text, i);
                while (k < text.size() && is_digit(text[k]))
                    ++k;
                j = k;
            }
            // A number glued to a letter or a second point ("1.2.3", "2x")
            // is no number of ours.
            if (j < text.size() &&
                (std::isalpha(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
                 (text[j] == '.' && j + 1 < text.size() && is_digit(text[j + 1]))))
                parse_error_at(text, i);
            t.kind = tok_kind::number;
            t.text = std::string(text.substr(i, j - i));
            // strtod needs a terminated string, which a string_view does not promise, so it reads
            // the token's own copy. A literal too large for a double, such as 1e999, becomes
            // infinity.
            t.number = std::strtod(t.text.c_str(), nullptr);
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                ++j;
            t.kind = tok_kind::ident;
            t.text = std::string(text.substr(i, j - i));
            i = j;
        } else if (c == '.' && i + 1 < text.size() &&
                   (text[i + 1] == '*' || text[i + 1] == '/' || text[i + 1] == '^')) {
            t.kind = tok_kind::op;
            t.text = std::string(text.substr(i, 2));
            i += 2;
        } else if (std::string_view("+-*/^()[],;").find(c) != std::string_view::npos) {
            t.kind = tok_kind::op;
            t.text = std::string(1, c);
            ++i;
        } else {
            parse_error_at(text, i);
        }
        out.push_back(std::move(t));
    }
    // A blank after one token is the blank before the next, so the flags are filled in once all
    // tokens are known. The last token takes the blank state left at the end of the text.
    for (std::size_t k = 0; k + 1 < out.size(); ++k)
        out[k].space_after = out[k + 1].space_before;
    if (!out.empty())
        out.back().space_after = blank;
    token end;
    end.pos = text.size();
    end.space_before = blank;
    out.push_back(end);
    return out;
}

[[noreturn]] void nonconformant(const char* op, const matrix& a, const matrix& b) {
    throw eval_failure(std::string("Nonconformant arguments (op1 is ") + size_text(a) +
                       ", op2 is " + size_text(b) + ") in operator " + op);
}

// Applies f to pairs of elements, repeating a scalar operand across the other one. Operand order
// is kept, so 2 - [1 2 3] gives [1 0 -1]. The result takes the shape of the non-scalar side; two
// non-scalars must match in both dimensions. op only serves the error message.
template <class F> matrix elementwise(const char* op, const matrix& a, const matrix& b, F f) {
    if (a.is_scalar() || b.is_scalar()) {
        const matrix& big = a.is_scalar() ? b : a;
        matrix out(big.rows, big.cols);
        for (std::size_t i = 0; i < big.numel(); ++i)
            out.data[i] =
                f(a.is_scalar() ? a.data[0] : a.data[i], b.is_scalar() ? b.data[0] : b.data[i]);
        return out;
    }
    if (a.rows != b.rows || a.cols != b.cols)
        nonconformant(op, a, b);
    matrix out(a.rows, a.cols);
    for (std::size_t i = 0; i < a.numel(); ++i)
        out.data[i] = f(a.data[i], b.data[i]);
    return out;
}

matrix apply_binary(const std::string& op, const matrix& a, const matrix& b) {
    if (op == "+")
        return elementwise("+", a, b, [](double x, double y) { return x + y; });
    if (op == "-")
        return elementwise("-", a, b, [](double x, double y) { return x - y; });
    if (op == ".*")
        return elementwise(".*", a, b, [](double x, double y) { return x * y; });
    if (op == "./")
        return elementwise("./", a, b, [](double x, double y) { return x / y; });
    if (op == ".^")
        return elementwise(".^", a, b, [](double x, double y) { return std::pow(x, y); });
    if (op == "*") {
        if (a.is_scalar() || b.is_scalar())
            return elementwise("*", a, b, [](double x, double y) { return x * y; });
        if (a.cols != b.rows)
            nonconformant("*", a, b);
        // The usual row-by-column product: a 1x2 times a 2x1 gives a 1x1, as in [1 2] * [3; 4] =
        // 11.
        matrix out(a.rows, b.cols);
        for (std::size_t r = 0; r < a.rows; ++r)
            for (std::size_t c = 0; c < b.cols; ++c) {
                double s = 0.0;
                for (std::size_t k = 0; k < a.cols; ++k)
                    s += a.at(r, k) * b.at(k, c);
                out.at(r, c) = s;
            }
        return out;
    }
    if (op == "/") {
        if (!b.is_scalar())
            throw eval_failure("Division by a list needs the element-wise operator ./");
        return elementwise("/", a, b, [](double x, double y) { return x / y; });
    }
    // "^": a power of scalars; rows are raised element by element with .^
    if (!a.is_scalar() || !b.is_scalar())
        throw eval_failure("Power of a list needs the element-wise operator .^");
    return matrix::scalar(std::pow(a.data[0], b.data[0]));
}

matrix negate(matrix m) {
    for (double& v : m.data)
        v = -v;
    return m;
}

// Horizontal concatenation inside brackets; empty pieces drop out.
void append_columns(matrix& row, const matrix& piece) {
    if (piece.empty())
        return;
    // The row under construction starts out empty, so the first real piece sets its number of
    // rows.
    if (row.empty()) {
        row = piece;
        return;
    }
    if (row.rows != piece.rows)
        throw eval_failure("Horizontal dimensions mismatch (" + size_text(row) + " vs " +
                           size_text(piece) + ")");
    if (row.rows == 1) {
        // The common case, a list: grows in place, so long lists stay linear.
        row.data.insert(row.data.end(), piece.data.begin(), piece.data.end());
        row.cols += piece.cols;
        return;
    }
    // Elements are stored row by row, so with several rows the new columns have to be woven in:
    // [1; 2] joined with [3; 4] is stored as 1 3 2 4. Hence the rebuild.
    matrix out(row.rows, row.cols + piece.cols);
    for (std::size_t r = 0; r < row.rows; ++r) {
        for (std::size_t c = 0; c < row.cols; ++c)
            out.at(r, c) = row.at(r, c);
        for (std::size_t c = 0; c < piece.cols; ++c)
            out.at(r, row.cols + c) = piece.at(r, c);
    }
    row = std::move(out);
}

// Row-by-row storage lets new rows simply go on the end. Empty pieces are skipped, so "[1;;2]" is
// a 2x1 column and a trailing semicolon adds nothing.
void append_rows(matrix& all, const matrix& piece) {
    if (piece.empty())
        return;
    if (all.empty()) {
        all = piece;
        return;
    }
    if (all.cols != piece.cols)
        throw eval_failure("Vertical dimensions mismatch (" + size_text(all) + " vs " +
                           size_text(piece) + ")");
    all.data.insert(all.data.end(), piece.data.begin(), piece.data.end());
    all.rows += piece.rows;
}

// Evaluates while parsing, from loosest to tightest: sums, products, signs, powers, primaries.
// take() is called only after the current token has been matched to something other than the end
// token, which keeps i_ within the list; keep to that when adding a rule.
class parser {
  public:
    explicit parser(std::string_view text) : text_(text), toks_(tokenize(text)) {}

    // An empty or blank text yields a default matrix, not an error. Tokens left over after a full
    // expression are rejected, so "1 2" outside brackets fails at the 2.
    matrix parse_all() {
        if (peek().kind == tok_kind::end)
            return {};
        matrix m = parse_additive();
        if (peek().kind != tok_kind::end)
            parse_error_at(text_, peek().pos);
        return m;
    }

  private:
    const token& peek() const { return toks_[i_]; }
    bool peek_op(std::string_view op) const {
        return peek().kind == tok_kind::op && peek().text == op;
    }
    const token& take() { return toks_[i_++]; }
    // Only the innermost group counts: in "[(1 -2)]" the parentheses restore ordinary subtraction
    // and the element is -1.
    bool in_brackets() const { return !groups_.empty() && groups_.back() == '['; }

    // Inside brackets "1 -2" is two elements: a sign after a blank that
    // sticks to its operand starts the next element instead of subtracting.
    bool starts_new_element(const token& t) const {
        // Both "1 - 2" and "1-2" still subtract inside brackets, since the first has a blank after
        // the sign and the second none before it.
        return in_brackets() && t.space_before && !t.space_after;
    }

    matrix parse_additive() {
        matrix lhs = parse_multiplicative();
        while ((peek_op("+") || peek_op("-")) && !starts_new_element(peek())) {
            std::string op = take().text;
            lhs = apply_binary(op, lhs, parse_multiplicative());
        }
        return lhs;
    }

    matrix parse_multiplicative() {
        matrix lhs = parse_unary();
        // No blank test is needed here, because these operators cannot begin an element: "[2 *3]"
        // is the single element 6.
        while (peek_op("*") || peek_op("/") || peek_op(".*") || peek_op("./")) {
            std::string op = take().text;
            lhs = apply_binary(op, lhs, parse_unary());
        }
        return lhs;
    }

    // Nesting is bounded so that no text can exhaust the stack.
    struct depth_guard {
        explicit depth_guard(int& d) : d_(d) {
            // Throwing from the constructor skips the destructor and leaves the count one too
            // high, which does not matter because the failure ends this parser. A parenthesis uses
            // two levels, its own and that of the parse_unary around it, so 99 of them around a
            // plain number pass and 100 fail.
            if (++d_ > 200)
                throw eval_failure("Expression nested too deeply");
        }
        ~depth_guard() { --d_; }
        int& d_;
    };

    matrix parse_unary() {
        depth_guard guard(depth_);
        if (peek_op("-")) {
            take();
            return negate(parse_unary());
        }
        if (peek_op("+")) {
            take();
            return parse_unary();
        }
        return parse_power();
    }

    // The power binds tighter than a leading sign (-2^2 is -4) and takes a
    // signed exponent (2^-1).
    matrix parse_power() {
        matrix base = parse_primary();
        // The operand is a primary with optional signs and never another power, so chains group
        // from the left: 2^3^2 is (2^3)^2 = 64, and 2^-1^2 is 0.5^2 = 0.25.
        while (peek_op("^") || peek_op(".^")) {
            std::string op = take().text;
            base = apply_binary(op, base, parse_power_operand());
        }
        return base;
    }

    matrix parse_power_operand() {
        depth_guard guard(depth_);
        if (peek_op("-")) {
            take();
            return negate(parse_power_operand());
        }
        if (peek_op("+")) {
            take();
            return parse_power_operand();
        }
        return parse_primary();
    }

    matrix parse_primary() {
        // The reference stays valid after take(), which only moves the index; the token list does
        // not change once built.
        const token& t = peek();
        if (t.kind == tok_kind::number) {
            take();
            return matrix::scalar(t.number);
        }
        if (t.kind == tok_kind::ident) {
            take();
            // These constants are the only names known; every other identifier is an error.
            if (t.text == "NaN" || t.text == "nan")
                return matrix::scalar(std::numeric_limits<double>::quiet_NaN());
            if (t.text == "Inf" || t.text == "inf")
                return matrix::scalar(std::numeric_limits<double>::infinity());
            throw eval_failure("Undefined function or variable '" + t.text + "'");
        }
        if (peek_op("(")) {
            depth_guard guard(depth_);
            take();
            groups_.push_back('(');
            matrix m = parse_additive();
            if (!peek_op(")"))
                parse_error_at(text_, peek().pos);
            take();
            groups_.pop_back();
            return m;
        }
        if (peek_op("[")) {
            depth_guard guard(depth_);
            return parse_brackets();
        }
        parse_error_at(text_, t.pos);
    }

    // Reads one bracketed list, gathering elements into row and finished rows into all. Elements
    // may themselves be matrices, so "[[1 2]; [3 4]]" is a 2x2.
    matrix parse_brackets() {
        take(); // "["
        groups_.push_back('[');
        matrix all;
        matrix row;
        bool need_element = false; // right after a comma
        for (;;) {
            if (peek_op("]")) {
                if (need_element)
                    parse_error_at(text_, peek().pos);
                take();
                break;
            }
            if (peek_op(";")) {
                if (need_element)
                    parse_error_at(text_, peek().pos);
                take();
                append_rows(all, row);
                row = matrix();
                continue;
            }
            // Catches a missing closing bracket, a comma with no element before it as in "[,1]",
            // and a stray parenthesis.
            if (peek().kind == tok_kind::end || peek_op(",") || peek_op(")"))
                parse_error_at(text_, peek().pos);
            append_columns(row, parse_additive());
            need_element = false;
            if (peek_op(",")) {
                take();
                need_element = true;
            } else if (!peek_op("]") && !peek_op(";") && !peek().space_before) {
                // Without a comma, neighbouring elements need a blank between them: "[1 (2)]" has
                // two elements, while "[1(2)]" is an error.
                parse_error_at(text_, peek().pos);
            }
        }
        // The last row has no semicolon to close it, so it is added here.
        append_rows(all, row);
        groups_.pop_back();
        return all;
    }

    std::string_view text_;
    std::vector<token> toks_;
    std::size_t i_ = 0;
    // Open groups, innermost last, as '(' or '['. Each is popped when its closing token is taken;
    // after an error the stack is left as it is.
    std::vector<char> groups_;
    int depth_ = 0;
};

} // namespace

eval_result evaluate_expression(std::string_view text) {
    eval_result r;
    try {
        // The value is assigned only once the whole text has parsed, so a failure leaves no
        // partial result, just the message.
        r.value = parser(text).parse_all();
        r.ok = true;
    } catch (const eval_failure& e) {
        r.message = e.what();
    }
    return r;
}

} // namespace loop_runtime
