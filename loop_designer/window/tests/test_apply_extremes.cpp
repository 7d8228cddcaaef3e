// Designs at the edges of what can be typed: each run must end, with or
// without dialogs, and leave the program usable (no crash, no hang).
#include <chrono>

#include "apply_fixture.h"

namespace window_test {
namespace {

// Feeds Apply with infinities, NaN, vanishing and enormous values and asks only that the run ends
// in time and the program still works. No row states which dialogs or curves to expect. After each
// extreme run the same program gets an ordinary design, which must draw without a dialog, so
// damage left behind by the first run shows up in the second.
struct extreme_case {
    const char* what;
    std::vector<setting> settings;
};

// Test lists show a case by its description.
void PrintTo(const extreme_case& c, std::ostream* os) {
    *os << c.what;
}

// Set for every row so that the noise rows get past the checks for missing sources and frequencies
// and reach the calculation. A row's own settings come later and may replace any of these.
const std::vector<setting> all_sources{{"ref_freq_value", "5e7"},    {"out_freq_value", "1e9"},
                                       {"ch_pump_value", "-100"},    {"vco_value", "-120"},
                                       {"freq_offset_value", "1e6"}, {"sd_value", "[1 -2 1]"}};

// The alter values are relative changes: -1 scales K or fp by 1 - 1 = 0, and -2 scales K by -1.
const extreme_case extremes[] = {
    {"infinite fo", {{"fo_value", "Inf"}}},
    {"huge fo", {{"fo_value", "1e308"}}},
    {"tiny fo", {{"fo_value", "1e-300"}}},
    {"K altered to zero", {{"alter_k_value", "-1"}}},
    {"K altered negative", {{"alter_k_value", "-2"}, {"pll_plot_type", "step"}}},
    {"fp altered to zero", {{"alter_fp_value", "-1"}, {"pll_plot_type", "transfer"}}},
    {"a tiny fz/fo", {{"pll_type", 2.0}, {"fz_over_fo_value", "1e-300"}}},
    {"a huge parasitic Q", {{"par_pole1_value", "5e6"}, {"par_Q_value", "1e300"}}},
    {"an infinite parasitic pole", {{"par_pole1_value", "Inf"}}},
    {"a NaN in a list", {{"par_pole1_value", "5e6 NaN"}}},
    {"an elliptic design with extreme ripples",
     {{"pll_shape", "elliptical"},
      {"pll_order", 3.0},
      {"pripple_value", "1e-9"},
      {"sripple_value", "500"}}},
    {"an elliptic design with the ripples crossed",
     {{"pll_shape", "elliptical"},
      {"pll_order", 3.0},
      {"pripple_value", "60"},
      {"sripple_value", "1"}}},
    {"transfer over a huge range",
     {{"pll_plot_type", "transfer"}, {"xmin_value", "1e-300"}, {"xmax_value", "1e300"}}},
    {"noise with an infinite out freq", {{"pll_plot_type", "noise"}, {"out_freq_value", "Inf"}}},
    {"noise with a zero out freq", {{"pll_plot_type", "noise"}, {"out_freq_value", "0"}}},
    {"noise with a slope of a thousand dB a decade",
     {{"pll_plot_type", "noise"}, {"vco_value", "-120 1e4 1000"}}},
    {"a mask of text", {{"pll_plot_type", "noise"}, {"template_data", "a b\nc d"}}},
    {"a mask with infinities",
     {{"pll_plot_type", "noise"}, {"template_data", "1e3 -Inf\nInf NaN"}}},
};

class apply_extremes : public apply_program, public ::testing::WithParamInterface<extreme_case> {};

TEST_P(apply_extremes, EndsAndLeavesTheProgramUsable) {
    const extreme_case& c = GetParam();
    set({{"fo_value", "1e6"}});
    set(all_sources);
    set(c.settings);
    // A steady clock is used because changes of the system time cannot move it during the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    apply();
    // A run that ends in the runtime's report says so on the console; the
    // program goes on either way.
    for (const std::string& line : console())
        EXPECT_FALSE(line.empty()) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;

    // A sound design afterwards still draws.
    set({{"fo_value", "1e6"},
         {"pll_plot_type", "transfer"},
         {"pll_order", 2.0},
         {"pll_type", 1.0},
         {"pll_shape", "butter"},
         {"alter_k_value", ""},
         {"alter_fp_value", ""},
         {"par_pole1_value", ""},
         {"par_Q_value", ""},
         {"xmin_value", "Xmin?"},
         {"xmax_value", "Xmax?"},
         {"template_data", ""}});
    // Not every field is reset. Noise sources do not matter to a transfer plot, and the ripples
    // and fz/fo left by the table are positive and within their limits, so they pass the checks.
    // The placeholder texts count as limits not given.
    apply();
    // Covers this second run only; the dialogs of the extreme run are no longer counted.
    EXPECT_TRUE(dialogs().empty()) << c.what;
    EXPECT_FALSE(lines().empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(all, apply_extremes, ::testing::ValuesIn(extremes),
                         case_name<extreme_case>);

} // namespace
} // namespace window_test
