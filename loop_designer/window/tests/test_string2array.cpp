// The entry parser from a table of field texts: its value, its error flag
// and the dialogs it shows, in order.
#include <cmath>
#include <limits>

#include "window/entry_parser.h"
#include "window_fixture.h"

namespace window_test {
namespace {

// NaN is unequal to itself, so expected values holding it can't be checked with ==; same() does
// that comparison.
const double nan_v = std::numeric_limits<double>::quiet_NaN();

// One row of the table. data lists the result row by row: "[1 -1],[1 0 0.5]" gives 1, -1, 0 and
// then 1, 0, 0.5, the first row padded to three columns. err_in is the flag handed to the parser
// and err_out the flag it returns.
struct parse_case {
    const char* text;
    int err_in;
    std::size_t rows, cols;
    std::vector<double> data;
    int err_out;
    std::vector<std::pair<std::string, std::string>> dialogs; // message, title
};

// Two NaNs count as equal; a NaN against a number fails on either side, since a == b is then
// false.
bool same(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : a == b;
}

// Brackets decide how a minus sign reads: "0.1 -0.1" is a subtraction giving the single value 0,
// while "[1 -2 1]" is three elements.
TEST_F(started_program, String2ArrayFromATable) {
    const parse_case cases[] = {
        {"1e6", 0, 1, 1, {1e6}, 0, {}},
        {"1e6 2e6", 0, 1, 2, {1e6, 2e6}, 0, {}},
        {"[1e6 2e6", 0, 1, 2, {1e6, 2e6}, 0, {}},
        {"0.1 -0.1", 0, 1, 1, {0}, 0, {}},
        {"[1 -2 1]", 0, 1, 3, {1, -2, 1}, 0, {}},
        {"1e6", 1, 1, 1, {1e6}, 1, {}}, // the flag is never cleared
        // Placeholders and the empty text: NaN, flag untouched, no dialog.
        {"Value?", 0, 1, 1, {nan_v}, 0, {}},
        {"Value?", 1, 1, 1, {nan_v}, 1, {}},
        {"NTF?", 0, 1, 1, {nan_v}, 0, {}},
        {"", 0, 1, 1, {nan_v}, 0, {}},
        {"Xmin?", 0, 1, 1, {nan_v}, 0, {}},
        {"Xmax?", 0, 1, 1, {nan_v}, 0, {}},
        {"Ymin?", 0, 1, 1, {nan_v}, 0, {}},
        {"Ymax?", 0, 1, 1, {nan_v}, 0, {}},
        {"Passband?", 0, 1, 1, {nan_v}, 0, {}},
        {"Stopband?", 0, 1, 1, {nan_v}, 0, {}},
        {"value?",
         0,
         1,
         1,
         {nan_v},
         1,
         {{"Parse error near \"?]\" (column 7)", "Error: fo = value?"}}},
        {"abc", 0, 1, 1, {nan_v}, 1, {{"Undefined function or variable 'abc'", "Error: fo = abc"}}},
        {"NaN", 0, 1, 1, {nan_v}, 1, {{"", "Error: fo = NaN"}}},
        {"[abc]",
         0,
         1,
         1,
         {nan_v},
         1,
         {{"Undefined function or variable 'abc'", "Error: fo =  abc "}}},
        // The plain list evaluates in brackets; its NaN is reported with the
        // failure of the first step.
        {"1e6 NaN",
         0,
         1,
         2,
         {1e6, nan_v},
         1,
         {{"Parse error near \"NaN\" (column 5)", "Error: fo = 1e6 NaN"}}},
        {"   ", 0, 1, 1, {nan_v}, 1, {{"Empty value: a number is needed", "Error: fo =    "}}},
        // The comma form: two rows, the shorter padded with zeros.
        {"[1 -1],[1 0 0.5]", 0, 2, 3, {1, -1, 0, 1, 0, 0.5}, 0, {}},
        {"[1 2 3],[4]", 0, 2, 3, {1, 2, 3, 4, 0, 0}, 0, {}},
        {",,5,,6,7", 0, 2, 1, {5, 6}, 0, {}},
        {"[1, 2]",
         0,
         2,
         1,
         {nan_v, nan_v},
         1,
         {{"Parse error near the end of \"[1\"", "Error: fo = NaN"},
          {"Parse error near \"]\" (column 3)", "Error: fo = NaN"}}},
        {"1,", 0, 2, 1, {1, nan_v}, 1, {{"Empty value: a number is needed", "Error: fo = NaN"}}},
        {"[1 NaN],2", 0, 2, 2, {1, nan_v, 2, 0}, 1, {{"", "Error: fo = 1 NaN"}}},
        // The second part keeps the message of the first part's failure.
        {"x,NaN",
         0,
         2,
         1,
         {nan_v, nan_v},
         1,
         {{"Undefined function or variable 'x'", "Error: fo = NaN"},
          {"Undefined function or variable 'x'", "Error: fo = NaN"}}},
    };
    // All cases share this one control, so each pass overwrites its text before parsing.
    handle fo = h("fo_value");
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.text);
        // A known leftover error makes its reuse visible: "NaN" expects a dialog with an empty
        // message, which would read "stale" if the old text came through.
        rt.set_lasterr("stale");
        rt.set_string(fo, c.text);
        string2array_result r = string2array(rt, fo, "fo", c.err_in);
        EXPECT_EQ(r.err, c.err_out);
        EXPECT_EQ(r.out.rows, c.rows);
        EXPECT_EQ(r.out.cols, c.cols);
        // The loop below indexes both vectors by the expected size, so a mismatch must stop here.
        // It ends the whole test, leaving later cases unrun.
        ASSERT_EQ(r.out.data.size(), c.data.size());
        for (std::size_t i = 0; i < c.data.size(); ++i)
            EXPECT_TRUE(same(r.out.data[i], c.data[i])) << i << ": " << r.out.data[i];
        std::vector<service_event> want;
        for (const auto& [message, title] : c.dialogs)
            want.push_back({kind::error_dialog, message, title, {}});
        // Taking the events also empties the queue, so each case sees its own dialogs only. A case
        // with no dialogs requires that no event of any kind occurred.
        EXPECT_EQ(svc.take_events(), want);
    }
}

// A row vector collapses to one flag, whereas a matrix of several rows gets one flag per column.
TEST(IsnanNew, FlagsARowOnceAndAMatrixPerColumn) {
    matrix row = matrix::row({1, nan_v, 3});
    EXPECT_EQ(isnan_new(row), std::vector<bool>{true});
    EXPECT_TRUE(contains_nan(row));
    EXPECT_FALSE(contains_nan(matrix::row({1, 2})));

    matrix two(2, 3, 0.0);
    // Indices are zero-based, row first: this marks the middle column alone.
    two.at(1, 1) = nan_v;
    EXPECT_EQ(isnan_new(two), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(contains_nan(two)); // a condition holds only for every column
    // With these two, columns 0, 1 and 2 each hold a NaN, though in different rows.
    two.at(0, 0) = nan_v;
    two.at(1, 2) = nan_v;
    EXPECT_TRUE(contains_nan(two));

    // No columns means no flags, and contains_nan answers false here, not true for want of a
    // counterexample.
    EXPECT_TRUE(isnan_new(matrix()).empty());
    EXPECT_FALSE(contains_nan(matrix()));
}

TEST(IsnanNew, TheEngineSeesTheSameValue) {
    matrix two(2, 2, 1.0);
    two.at(1, 0) = 5;
    loop_engine::entry_value v = to_entry_value(two);
    // rows[1] is read next, so the count has to hold first.
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[1], (std::vector<double>{5, 1}));
    // A lone NaN and an empty matrix both reach the engine as undefined.
    EXPECT_TRUE(to_entry_value(matrix::scalar(nan_v)).is_undefined());
    EXPECT_TRUE(to_entry_value(matrix()).is_undefined());
}

} // namespace
} // namespace window_test
