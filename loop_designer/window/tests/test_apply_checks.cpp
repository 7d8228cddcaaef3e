// Apply's input checks: every refusal with its exact dialog, in the order the
// design is read, and the designs that must pass.
#include "apply_fixture.h"
#include "window/apply_inputs.h"

namespace window_test {
namespace {

// Runs tables of typed settings through Apply and checks three outcomes: the exact dialogs,
// whether curves were drawn, and whether the design's result fields were filled. The first table
// holds refusals made before the loop is synthesised, mixed with designs that must pass. The
// second holds those made while plotting, when the results are already on show. Both feed the same
// test body. Two separate tests follow, each a chain of Apply runs in one program, so typed
// settings and the axes' hold state carry over from step to step and their order matters.
struct check_case {
    const char* what;
    std::vector<setting> settings;
    // The whole list is compared, so an extra, absent or reordered dialog fails the case. An empty
    // list demands silence.
    std::vector<dialog> expected; // every error dialog of the run, in order
    bool draws;                   // the run reaches the plot
    // Only matters where draws is false, because the test ORs the two: a drawn case always implies
    // filled fields. The default lets rows refused before synthesis stop after four values.
    bool synthesised = false;     // the result fields are filled
};

// Test lists show a case by its description.
void PrintTo(const check_case& c, std::ostream* os) {
    *os << c.what;
}

// Shared by the first two rows, since an empty field and the untouched placeholder must be refused
// alike.
const dialog undefined_fo{"Error: fo is not defined!", "Undefined fo"};

// The limits are probed on both sides: fz/fo of 0.25 passes and 0.2500001 is refused. Rows with
// two dialogs, or a parser message only, pin down how far the checks go after an error: a bad ref
// freq does not stop the x limit check, but it does stop the run. The column in the "1 +" row fits
// a text read inside brackets: in "[1 +]" the closing bracket is character 5.
const check_case cases[] = {
    {"empty fo", {{"fo_value", ""}}, {undefined_fo}, false},
    {"placeholder fo", {{"fo_value", "Value?"}}, {undefined_fo}, false},
    {"letters in fo: only the parser speaks",
     {{"fo_value", "abc"}},
     {{"Undefined function or variable 'abc'", "Error: fo = abc"}},
     false},
    {"fo at zero", {{"fo_value", "0"}}, {{"Error: fo <= 0.0!", "fo <= 0.0"}}, false},
    {"a list refused only when all of it is at or below zero", {{"fo_value", "1e6 -1"}}, {}, true},
    {"type 2 needs fz/fo",
     {{"pll_type", 2.0}},
     {{"Error: fz/fo is not defined!", "Undefined fz/fo"}},
     false},
    {"type 1 passes without fz/fo", {{"pll_type", 1.0}}, {}, true},
    {"fz/fo checked for type 1 too",
     {{"fz_over_fo_value", "0.3"}},
     {{"Error: fz/fo > 1/4!", "fz/fo > 1/4"}},
     false},
    {"fz/fo of exactly a quarter", {{"pll_type", 2.0}, {"fz_over_fo_value", "0.25"}}, {}, true},
    {"fz/fo just above a quarter",
     {{"pll_type", 2.0}, {"fz_over_fo_value", "0.2500001"}},
     {{"Error: fz/fo > 1/4!", "fz/fo > 1/4"}},
     false},
    {"fz/fo at zero",
     {{"fz_over_fo_value", "0"}},
     {{"Error: fz/fo <= 0.0!", "fz/fo <= 0.0"}},
     false},
    {"butter needs no ripple", {{"pll_shape", "butter"}}, {}, true},
    {"cheby1 needs the passband ripple",
     {{"pll_shape", "cheby1"}},
     {{"Error: passband ripple is not defined!", "Undefined passband ripple"}},
     false},
    {"cheby2 needs only the stopband ripple",
     {{"pll_shape", "cheby2"}, {"sripple_value", "40"}},
     {},
     true},
    {"cheby2 without it",
     {{"pll_shape", "cheby2"}, {"pripple_value", "1"}},
     {{"Error: stopband ripple is not defined!", "Undefined stopband ripple"}},
     false},
    {"elliptical needs both",
     {{"pll_shape", "elliptical"}, {"pripple_value", "0.5"}},
     {{"Error: stopband ripple is not defined!", "Undefined stopband ripple"}},
     false},
    {"elliptical with both",
     {{"pll_shape", "elliptical"}, {"pripple_value", "0.5"}, {"sripple_value", "40"}},
     {},
     true},
    {"a passband ripple at zero is refused whatever the shape",
     {{"pripple_value", "0"}},
     {{"Error: passband ripple must be > 0!", "passband ripple <= 0"}},
     false},
    {"a negative stopband ripple",
     {{"sripple_value", "-3"}},
     {{"Error: stopband ripple must be > 0!", "stopband ripple <= 0"}},
     false},
    {"xmin equal to xmax with both y limits",
     {{"xmin_value", "10"}, {"xmax_value", "10"}, {"ymin_value", "0"}, {"ymax_value", "1"}},
     {{"Error: xmin >= xmax!", "xmin >= xmax"}},
     false},
    {"no check of x without ymax",
     {{"xmin_value", "10"}, {"xmax_value", "10"}, {"ymin_value", "0"}},
     {},
     true},
    {"ymin above ymax",
     {{"xmin_value", "-1e7"}, {"xmax_value", "1e7"}, {"ymin_value", "5"}, {"ymax_value", "1"}},
     {{"Error: ymin >= ymax!", "ymin >= ymax"}},
     false},
    {"a parse error, then the limit check still comes, then silence",
     {{"ref_freq_value", "zz"},
      {"xmin_value", "10"},
      {"xmax_value", "10"},
      {"ymin_value", "0"},
      {"ymax_value", "1"}},
     {{"Undefined function or variable 'zz'", "Error: ref_freq = zz"},
      {"Error: xmin >= xmax!", "xmin >= xmax"}},
     false},
    {"a parse error ends the run silently",
     {{"alter_k_value", "1 +"}},
     {{"Parse error near \"]\" (column 5)", "Error: alter K = 1 +"}},
     false},
    {"the undefined check is skipped once the parser refused a text",
     {{"pll_type", 2.0}, {"fo_value", "q"}, {"fz_over_fo_value", ""}},
     {{"Undefined function or variable 'q'", "Error: fo = q"}},
     false},
};

// Joins the started program to a table row. Both tables instantiate this one fixture, and each row
// gets a fresh fixture object, so no curves or hold state pass from row to row.
class apply_checks : public apply_program, public ::testing::WithParamInterface<check_case> {};

// fo is set to 1e6 before the row's own settings. A row thus names only what it tests, and the
// rows about fo can still override it because they are applied last.
TEST_P(apply_checks, DialogsInOrder) {
    const check_case& c = GetParam();
    set({{"fo_value", "1e6"}});
    set(c.settings);
    apply();
    EXPECT_EQ(dialogs(), c.expected) << c.what;
    // A refused run must leave the axes empty. This works as a sign of drawing only because no
    // earlier Apply ran in this program.
    EXPECT_EQ(!lines().empty(), c.draws) << c.what;
    // The K field stands for all the synthesis results. For "noise without ref freq" draws is
    // false and synthesised is true, so the field must be filled although no curve exists; for
    // "empty fo" both are false and it must stay blank.
    EXPECT_EQ(!text("k_value").empty(), c.draws || c.synthesised) << c.what;
}

// The prefix keeps these tests apart from the second instantiation of the same suite, which must
// use another one.
INSTANTIATE_TEST_SUITE_P(inputs, apply_checks, ::testing::ValuesIn(cases), case_name<check_case>);

// Noise and limit checks of the plot kinds: each ends the run at the first
// case, after the design was synthesised, with nothing drawn (the mask check
// comes after the cases).
const check_case plot_cases[] = {
    {"noise without ref freq",
     {{"pll_plot_type", "noise"}, {"out_freq_value", "1e9"}, {"ch_pump_value", "-100"}},
     {{"Error: ref freq is undefined!", "ref freq undefined"}},
     false,
     true},
    {"noise without out freq",
     {{"pll_plot_type", "noise"}, {"ref_freq_value", "5e7"}, {"ch_pump_value", "-100"}},
     {{"Error: out freq is undefined!", "out freq undefined"}},
     false,
     true},
    {"no source comes before the VCO checks",
     {{"pll_plot_type", "noise"},
      {"ref_freq_value", "5e7"},
      {"out_freq_value", "1e9"},
      {"freq_offset_value", "1e6"}},
     {{"Error: no noise sources defined!", "noise sources undefined"}},
     false,
     true},
    {"a VCO level without its offset",
     {{"pll_plot_type", "noise"},
      {"ref_freq_value", "5e7"},
      {"out_freq_value", "1e9"},
      {"vco_value", "-120"}},
     {{"Error: vco offset undefined!", "vco offset undefined"}},
     false,
     true},
    {"an offset without the VCO level",
     {{"pll_plot_type", "noise"},
      {"ref_freq_value", "5e7"},
      {"out_freq_value", "1e9"},
      {"ch_pump_value", "-100"},
      {"freq_offset_value", "1e6"}},
     {{"Error: vco noise undefined!", "vco noise undefined"}},
     false,
     true},
    {"ref freq at zero",
     {{"pll_plot_type", "noise"},
      {"ref_freq_value", "0"},
      {"out_freq_value", "1e9"},
      {"ch_pump_value", "-100"}},
     {{"Error: ref freq <= 0.0!", "ref freq <= 0.0"}},
     false,
     true},
    {"noise refuses xmin at zero",
     {{"pll_plot_type", "noise"},
      {"ref_freq_value", "5e7"},
      {"out_freq_value", "1e9"},
      {"ch_pump_value", "-100"},
      {"xmin_value", "0"},
      {"xmax_value", "1e8"}},
     {{"Error: xmin <= 0.0!", "xmin <= 0.0"}},
     false,
     true},
    {"transfer refuses xmin at zero",
     {{"pll_plot_type", "transfer"}, {"xmin_value", "0"}, {"xmax_value", "1e8"}},
     {{"Error: xmin <= 0.0!", "xmin <= 0.0"}},
     false,
     true},
    {"step refuses a negative xmin",
     {{"pll_plot_type", "step"}, {"xmin_value", "-1e-6"}, {"xmax_value", "2e-5"}},
     {{"Error: xmin < 0.0!", "xmin < 0.0"}},
     false,
     true},
    {"step refuses more samples than any picture shows",
     {{"pll_plot_type", "step"}, {"xmin_value", "0"}, {"xmax_value", "1e300"}},
     {{"Error: xmax gives more than 1000000 samples!", "xmax too large"}},
     false,
     true},
    {"step takes xmin at zero",
     {{"pll_plot_type", "step"}, {"xmin_value", "0"}, {"xmax_value", "2e-5"}},
     {},
     true,
     true},
    {"a mask of three columns",
     {{"pll_plot_type", "noise"},
      {"ref_freq_value", "5e7"},
      {"out_freq_value", "1e9"},
      {"ch_pump_value", "-100"},
      {"template_data", "1 2 3\n4 5 6\n7 8 9"}},
     {{"Error: mask data must have 2 columns", "mask data undefined"}},
     true,
     true},
};

// Runs the same body over the later checks. Every row here expects filled result fields, and the
// three-column mask expects a dialog and curves together, since its noise cases are drawn before
// the mask is looked at.
INSTANTIATE_TEST_SUITE_P(plot_kinds, apply_checks, ::testing::ValuesIn(plot_cases),
                         case_name<check_case>);

// Checks the default polynomials directly first, then through the window, where the selected radio
// button supplies the order while the text field stays empty.
TEST_F(apply_program, SigmaDeltaTakesTheSelectedOrderWhenEmpty) {
    // The coefficients are those of (1 - x)^n, binomials with alternating signs: for n = 3 they
    // are 1, 3, 3, 1, giving 1 -3 3 -1.
    EXPECT_EQ(sd_default_ntf(3), (std::vector<double>{1, -3, 3, -1}));
    EXPECT_EQ(sd_default_ntf(5), (std::vector<double>{1, -5, 10, -10, 5, -1}));
    // Order zero gives an empty list and not {1}, so that no selection means no source instead of
    // a flat one.
    EXPECT_TRUE(sd_default_ntf(0).empty());

    set({{"fo_value", "1e6"},
         {"pll_plot_type", "noise"},
         {"ref_freq_value", "5e7"},
         {"out_freq_value", "1e9"}});
    // No order selected: no source at all.
    apply();
    // The detector and VCO fields are empty too, so without a default polynomial nothing is left
    // to plot.
    EXPECT_EQ(dialogs(), (std::vector<dialog>{
                             {"Error: no noise sources defined!", "noise sources undefined"}}));
    // Selecting the order is the only change between the two runs, so the curve below can come
    // only from the default for order 3.
    rt.set_value(h("sd_order3_radio"), 1);
    apply();
    // The refusal of the first run no longer shows: dialogs() covers the latest Apply only, which
    // the other multi-run tests rely on as well.
    EXPECT_TRUE(dialogs().empty());
    // A single source gives a single curve; no total is added that would merely repeat it.
    ASSERT_EQ(lines().size(), 1u);
    // Climbs from the axes to their figure and takes its first child, which is where the legend
    // stands.
    EXPECT_EQ(rt.get(rt.get(rt.get(ax()).parent).children.front()).legend_entries,
              (std::vector<std::string>{"S-D Noise"}));
}

// Three runs in one program, each changing only some settings. The curve counts depend on whether
// the run before it left hold on, so the steps cannot be reordered.
TEST_F(apply_program, SynthesisDialogsLetTheRunGoOn) {
    // Order 1 with a high-Q parasitic pair at 5 fo and a pole at 2 fo never
    // converges; the run still draws the nominal case.
    set({{"fo_value", "1e6"},
         {"pll_order", 1.0},
         {"par_pole1_value", "5e6"},
         {"par_Q_value", "5"},
         {"par_pole3_value", "2e6"}});
    apply();
    // Exactly one dialog, from the synthesis; the nominal case does not repeat it.
    EXPECT_EQ(dialogs(), (std::vector<dialog>{
                             {"Error: dominant poles out of range", "dominant pole problem"}}));
    EXPECT_EQ(lines().size(), 2u); // poles and zeros of the one case

    // A parasitic list whose second value fails: the nominal case passes, the
    // failing case shows its dialog and ends the run, the first case drawn.
    set({{"pll_order", 2.0}, {"par_Q_value", ""}, {"par_pole3_value", "2e7 1.5e6"}});
    apply();
    // With fo at 1e6 the bound is 2e6. The first value, 2e7, is above it and serves the nominal
    // case; the second, 1.5e6, is below it and is refused when its turn comes.
    EXPECT_EQ(dialogs(), (std::vector<dialog>{
                             {"Error: parasitic poles must be >= 2*fo!", "paris. pole2 < 2*fo"}}));
    // Still two, not four: the first run finished and turned hold off, so the nominal case
    // replaced its curves.
    EXPECT_EQ(lines().size(), 2u);
    // A run cut short in the sweep skips the finish that would release hold. The next step builds
    // on this.
    EXPECT_TRUE(rt.get(ax()).hold);

    // A failing first value: the dialog comes at the synthesis and again at
    // the case, and the design goes on without that pole; hold was left on,
    // so its curves join the earlier ones.
    set({{"par_pole1_value", "-5"}, {"par_pole3_value", ""}});
    apply();
    const dialog pole1{"Error: parasitic poles must be > 0!", "paris. pole1 <= 0.0"};
    EXPECT_EQ(dialogs(), (std::vector<dialog>{pole1, pole1}));
    // Two curves left by the interrupted run plus two from this one.
    EXPECT_EQ(lines().size(), 4u);
    // This run reached its finish, so hold is released and a further Apply would start on a
    // cleared plot.
    EXPECT_FALSE(rt.get(ax()).hold);
}

} // namespace
} // namespace window_test
