// Tick positions and labels of linear and log axes, and thinning of labels
// that would overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/ticks.h"

namespace {

using namespace loop_render;

// Takes the major ticks' labels in mark order. Minor ticks are dropped, so the tables below list
// only the majors.
std::vector<std::string> labels(const axis_ticks& t) {
    std::vector<std::string> out;
    for (const tick_mark& m : t.marks)
        if (m.major)
            out.push_back(m.label);
    return out;
}

// most limits the number of steps, not of ticks: 0 to 1 with most 5 gives steps of 0.2 and six
// ticks.
struct linear_case {
    double lo, hi;
    int most;
    std::vector<std::string> labels;
    std::string factor;
};

TEST(ticks, LinearStepsOfOneTwoFiveWithACommonFactor) {
    // With most 8, 0 to 2e-5 steps by 5e-6, as 2e-6 would need ten steps; the factor 10^−6 then
    // leaves 0, 5, 10, 15, 20. Limits off a step get no tick: −1.25 to 1.75 shows −1, 0 and 1. All
    // labels of an axis have equally many decimals, and their minus is the typographic sign, not a
    // hyphen.
    const linear_case cases[] = {
        {0, 1, 5, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, ""},
        {-80, 20, 5, {"−80", "−60", "−40", "−20", "0", "20"}, ""},
        {-0.3, 0.3, 6, {"−0.3", "−0.2", "−0.1", "0.0", "0.1", "0.2", "0.3"}, ""},
        {0, 5000, 5, {"0", "1000", "2000", "3000", "4000", "5000"}, ""},
        {0, 20000, 4, {"0", "5", "10", "15", "20"}, "\\times10^{3}"},
        {0, 2e-5, 8, {"0", "5", "10", "15", "20"}, "\\times10^{−6}"},
        {-1.4e6,
         -2e5,
         6,
         {"−1.4", "−1.2", "−1.0", "−0.8", "−0.6", "−0.4", "−0.2"},
         "\\times10^{6}"},
        {1e-12, 5e-12, 4, {"1", "2", "3", "4", "5"}, "\\times10^{−12}"},
        {0, 3e9, 3, {"0", "1", "2", "3"}, "\\times10^{9}"},
        {0.001, 0.004, 3, {"1", "2", "3", "4"}, "\\times10^{−3}"},
        {-1.25, 1.75, 3, {"−1", "0", "1"}, ""},
    };
    for (const linear_case& c : cases) {
        axis_ticks t = linear_ticks(c.lo, c.hi, c.most);
        EXPECT_EQ(labels(t), c.labels) << c.lo << " .. " << c.hi;
        EXPECT_EQ(t.factor, c.factor) << c.lo << " .. " << c.hi;
        EXPECT_LE(t.marks.size(), static_cast<std::size_t>(c.most) + 1);
    }
    // No range, no ticks.
    EXPECT_TRUE(linear_ticks(1, 1, 5).marks.empty());
    EXPECT_TRUE(linear_ticks(0, std::nan(""), 5).marks.empty());
}

// minor asks for minor ticks; minor_count is how many must come back, which may be none even when
// they are asked for.
struct log_case {
    double lo, hi;
    bool minor;
    std::vector<std::string> labels;
    std::size_t minor_count;
    std::string factor;
};

TEST(ticks, LogDecadesWithMinorTicks) {
    // A full decade has eight minor ticks, at 2 to 9 times its start, so the three decades from
    // 1e5 to 1e8 give 24. From 3e3 to 2e5 there are seven (3e3 to 9e3), eight (2e4 to 9e4) and one
    // (2e5). The twelve decades from 1e-3 to 1e9 are labelled at even exponents, so the first
    // label is 10^−2 and not the lower limit.
    const log_case cases[] = {
        {1e5, 1e8, false, {"10^{5}", "10^{6}", "10^{7}", "10^{8}"}, 0, ""},
        {1e5, 1e8, true, {"10^{5}", "10^{6}", "10^{7}", "10^{8}"}, 24, ""},
        {1e-3, 1e1, true, {"10^{−3}", "10^{−2}", "10^{−1}", "10^{0}", "10^{1}"}, 32, ""},
        // Ranges that do not end on decades keep the minor ticks inside.
        {3e3, 2e5, true, {"10^{4}", "10^{5}"}, 7 + 8 + 1, ""},
        // Many decades: round steps of decades, no minor ticks.
        {1e-20, 1e20, true, {"10^{−20}", "10^{−10}", "10^{0}", "10^{10}", "10^{20}"}, 0, ""},
        {1e-3, 1e9, true, {"10^{−2}", "10^{0}", "10^{2}", "10^{4}", "10^{6}", "10^{8}"}, 0, ""},
        // Inside one decade: plain numbers.
        {2e5, 8e5, true, {"200", "300", "400", "500", "600", "700", "800"}, 0, "\\times10^{3}"},
    };
    for (const log_case& c : cases) {
        axis_ticks t = log_ticks(c.lo, c.hi, c.minor, 6);
        EXPECT_EQ(labels(t), c.labels) << c.lo << " .. " << c.hi;
        std::size_t minors = 0;
        for (const tick_mark& m : t.marks) {
            minors += !m.major;
            EXPECT_TRUE(m.major || m.label.empty());
            // Computed powers of ten may miss a limit by a rounding error, so a relative slack of
            // 1e-12 is allowed. Scaling the limits widens the range only because both are
            // positive.
            EXPECT_GE(m.value, c.lo * (1 - 1e-12));
            EXPECT_LE(m.value, c.hi * (1 + 1e-12));
        }
        EXPECT_EQ(minors, c.minor_count) << c.lo << " .. " << c.hi;
        EXPECT_EQ(t.factor, c.factor);
        // Major and minor ticks share one list in rising order, rather than the majors coming
        // first.
        EXPECT_TRUE(std::is_sorted(t.marks.begin(), t.marks.end(),
                                   [](auto& a, auto& b) { return a.value < b.value; }));
    }
    // Zero and negative numbers have no logarithm, so such a lower limit gives no ticks at all.
    EXPECT_TRUE(log_ticks(0, 10, true, 6).marks.empty());
    EXPECT_TRUE(log_ticks(-1, 10, true, 6).marks.empty());
}

TEST(ticks, NumbersAsLabels) {
    // The inner pair is the value and its number of decimals. A value that rounds to zero loses
    // its sign: −0.0001 with two decimals is "0.00".
    const std::pair<std::pair<double, int>, const char*> cases[] = {
        {{-1.5, 1}, "−1.5"}, {{0, 0}, "0"},        {{-0.0001, 2}, "0.00"},
        {{250, 0}, "250"},   {{1e-3, 3}, "0.001"}, {{-3, 0}, "−3"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(format_tick(in.first, in.second), out) << in.first;
}

// spacing is the distance between ticks, width that of every label, gap the least space between
// two labels; stride is the expected step between labels kept.
struct thin_case {
    double spacing, width, gap;
    int stride;
};

TEST(ticks, LabelsThatWouldTouchAreThinned) {
    // A label needs width plus gap. For 30 + 6 = 36 at a spacing of 10, three ticks give 30 and
    // are too few, four give 40. With 106 needed at a spacing of 1, all ten ticks together are too
    // short, so only the first label stays.
    const thin_case cases[] = {
        {20, 8, 6, 1}, // room enough
        {10, 8, 6, 2}, // every other label
        {10, 30, 6, 4},
        {1, 100, 6, 10}, // only the first of ten is left
    };
    for (const thin_case& c : cases) {
        axis_ticks t;
        // Each value equals its index, so the position function below puts tick i at i times the
        // spacing.
        for (int i = 0; i < 10; ++i)
            t.marks.push_back({double(i), true, "L" + std::to_string(i)});
        int k = thin_labels(
            t, [&](double v) { return v * c.spacing; }, [&](const std::string&) { return c.width; },
            c.gap);
        EXPECT_EQ(k, c.stride) << c.spacing << " " << c.width;
        // Thinning empties labels in place and keeps the marks, so all ten can still be indexed;
        // those at multiples of the stride keep their text.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(t.marks[i].label.empty(), i % c.stride != 0) << i;
    }
}

} // namespace
