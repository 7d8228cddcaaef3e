// The expression grammar of the entry fields, from a table of texts and the
// values they must give (or the failure they must report).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/expression.h"

namespace {

using loop_runtime::evaluate_expression;
using loop_runtime::matrix;

const double nan_v = std::numeric_limits<double>::quiet_NaN();
const double inf_v = std::numeric_limits<double>::infinity();

// The expected matrix, with data listed row by row: "[1 2;3 4]" is 2 rows, 2 cols and {1, 2, 3,
// 4}.
struct value_case {
    const char* text;
    std::size_t rows, cols;
    std::vector<double> data;
};

bool same(double a, double b) {
    // NaN compares unequal even to itself, so an expected NaN has to be matched by kind before any
    // comparison of values.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Equality is tried first because the difference of two equal infinities is NaN, which would
    // fail the tolerance test. The tolerance is relative to the expected value, so an expected 0
    // has to be met exactly.
    return a == b || std::fabs(a - b) <= 1e-12 * std::fabs(b);
}

TEST(Expression, EvaluatesTheGrammarOfEntryFields) {
    // How blanks decide inside brackets: in "[1 -2+1]" the minus follows a blank and touches the
    // 2, so it starts a second element, while the plus has no blank before it and adds, giving {1,
    // -1}. In "[1 - 2]" the blank after the minus makes it a subtraction, giving one element, -1.
    // Empty or blank text is no failure: it gives a 0 by 0 matrix, as "[]" does.
    const value_case cases[] = {
        {"1e6", 1, 1, {1e6}},
        {"2.5e-3", 1, 1, {2.5e-3}},
        {"1E+3", 1, 1, {1000}},
        {".5", 1, 1, {0.5}},
        {"5.", 1, 1, {5}},
        {"-3", 1, 1, {-3}},
        {"--3", 1, 1, {3}},
        {"+4", 1, 1, {4}},
        {"1+2*3", 1, 1, {7}},
        {"(1+2)*3", 1, 1, {9}},
        {"2^3^2", 1, 1, {64}}, // powers associate to the left
        {"-2^2", 1, 1, {-4}},  // the power binds before the sign
        {"2^-1", 1, 1, {0.5}}, // a signed exponent
        {"10/4", 1, 1, {2.5}},
        {"NaN", 1, 1, {nan_v}},
        {"Inf", 1, 1, {inf_v}},
        {"-Inf", 1, 1, {-inf_v}},
        {"  7  ", 1, 1, {7}},
        // Outside brackets a blank separates nothing: this is a subtraction.
        {"0.1 -0.1", 1, 1, {0}},
        {"1 - 2", 1, 1, {-1}},
        // Inside brackets blanks and commas separate elements, and a sign
        // after a blank that sticks to its operand starts a new element.
        {"[1 -2 1]", 1, 3, {1, -2, 1}},
        {"[1 - 2]", 1, 1, {-1}},
        {"[1 -2+1]", 1, 2, {1, -1}},
        {"[1 +2]", 1, 2, {1, 2}},
        {"[1 + 2]", 1, 1, {3}},
        {"[1+ 2]", 1, 1, {3}},
        {"[1- 2]", 1, 1, {-1}},
        {"[1e6 2e6]", 1, 2, {1e6, 2e6}},
        {"[1,2, 3]", 1, 3, {1, 2, 3}},
        {"[ 1  2 ]", 1, 2, {1, 2}},
        {"[(1 -2) 3]", 1, 2, {-1, 3}}, // inside parentheses blanks do not separate
        {"[1 [2 3]]", 1, 3, {1, 2, 3}},
        {"[1 2;3 4]", 2, 2, {1, 2, 3, 4}},
        {"[1 *2]", 1, 1, {2}},
        {"[NaN 1]", 1, 2, {nan_v, 1}},
        {"[]", 0, 0, {}},
        {"", 0, 0, {}},
        {"   ", 0, 0, {}},
        // Element-wise arithmetic on rows.
        {"[1 2 3]*2", 1, 3, {2, 4, 6}},
        {"2*[1 2 3]", 1, 3, {2, 4, 6}},
        {"[1 2]+[3 4]", 1, 2, {4, 6}},
        {"[1 2]+1", 1, 2, {2, 3}},
        {"[2 4]/2", 1, 2, {1, 2}},
        {"[1 2].*[3 4]", 1, 2, {3, 8}},
        {"[1 2]./[4 8]", 1, 2, {0.25, 0.25}},
        {"[1 2].^2", 1, 2, {1, 4}},
        {"-[1 2]", 1, 2, {-1, -2}},
        {"1e6*[1 2]", 1, 2, {1e6, 2e6}},
    };
    for (const value_case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = evaluate_expression(c.text);
        // A failed evaluation ends the whole test here, with the evaluator's message, since there
        // is no value to compare.
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.value.rows, c.rows);
        EXPECT_EQ(r.value.cols, c.cols);
        // The sizes have to agree before the loop below, which indexes the result by the expected
        // length.
        ASSERT_EQ(r.value.data.size(), c.data.size());
        for (std::size_t i = 0; i < c.data.size(); ++i)
            EXPECT_TRUE(same(r.value.data[i], c.data[i])) << r.value.data[i] << " vs " << c.data[i];
    }
}

// The message is compared whole, so its wording, the quoted text and the column are all part of
// what callers can rely on.
struct failure_case {
    const char* text;
    const char* message;
};

TEST(Expression, RejectsEverythingElseWithARuntimeStyleMessage) {
    // Columns count from 1, and the quoted text runs from the offending place to the end of the
    // input: in "[1,,2]" the second comma is column 4 and ",2]" is quoted. A malformed number is
    // quoted from its own start, as "1.2.3" shows. A syntax error wins over an unknown name:
    // "Xmin?" reports the "?" and not Xmin, whereas "sqrt(2)", which has no such error, reports
    // the name.
    const failure_case cases[] = {
        {"1e6 2e6", "Parse error near \"2e6\" (column 5)"},
        {"abc", "Undefined function or variable 'abc'"},
        {"Xmin?", "Parse error near \"?\" (column 5)"},
        {"pi", "Undefined function or variable 'pi'"},
        {"sqrt(2)", "Undefined function or variable 'sqrt'"},
        {"system('ls')", "Parse error near \"'ls')\" (column 8)"},
        {"1+", "Parse error near the end of \"1+\""},
        {"(1", "Parse error near the end of \"(1\""},
        {"[1 2", "Parse error near the end of \"[1 2\""},
        {"1)", "Parse error near \")\" (column 2)"},
        {"1e", "Parse error near \"1e\" (column 1)"},
        {"1.2.3", "Parse error near \"1.2.3\" (column 1)"},
        {"2x", "Parse error near \"2x\" (column 1)"},
        {"1;2", "Parse error near \";2\" (column 2)"},
        {"1,2", "Parse error near \",2\" (column 2)"},
        {"[1,,2]", "Parse error near \",2]\" (column 4)"},
        {"[1(2)]", "Parse error near \"(2)]\" (column 3)"},
        {"1 @ 2", "Parse error near \"@ 2\" (column 3)"},
        {"[1 2]+[1 2 3]", "Nonconformant arguments (op1 is 1x2, op2 is 1x3) in operator +"},
        {"[1 2]*[3 4]", "Nonconformant arguments (op1 is 1x2, op2 is 1x2) in operator *"},
        {"[1 2]^2", "Power of a list needs the element-wise operator .^"},
        {"1/[1 2]", "Division by a list needs the element-wise operator ./"},
        {"[1 2;3]", "Vertical dimensions mismatch (1x2 vs 1x1)"},
        {"[[1;2] 3]", "Horizontal dimensions mismatch (2x1 vs 1x1)"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = evaluate_expression(c.text);
        // These checks do not stop the loop, so one run shows every row that fails.
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(Expression, DeepNestingFailsInsteadOfExhaustingTheStack) {
    // The parentheses are never closed either, so getting the nesting message shows that the depth
    // limit is met before the parser reaches the end of the text.
    std::string deep(100000, '(');
    auto r = evaluate_expression(deep + "1");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Expression nested too deeply");
    // Signs nest as parentheses do, each one taking the rest as its operand, so a long run of them
    // has to be refused too. Only the failure is checked here, not its wording.
    auto signs = evaluate_expression(std::string(100000, '-') + "1");
    EXPECT_FALSE(signs.ok);
    // Moderate nesting is fine.
    auto fine = evaluate_expression("((((((((((2))))))))))^2");
    // Ten levels stay within the limit, and the result has to exist before its first element is
    // read: 2 squared is 4.
    ASSERT_TRUE(fine.ok);
    EXPECT_EQ(fine.value.data[0], 4);
}

} // namespace

namespace {

// The depth limit must not count elements: a flat list of 200000 numbers is long but only one
// bracket deep.
TEST(Expression, LongListsEvaluate) {
    std::string text = "[";
    for (int i = 0; i < 200000; ++i)
        text += "1 ";
    // The last element leaves a blank before the closing bracket. It must not add an empty
    // element, so the column count below is exactly the number of ones written.
    text += "]";
    auto r = loop_runtime::evaluate_expression(text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.cols, 200000u);
}

} // namespace
