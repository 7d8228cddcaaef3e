// Parasitic polynomials, their checks, and the order and count of sweep cases.
#include "engine/parasitics.h"
#include "engine/sweep.h"
#include "engine/tests/entry_rows.h"
#include "engine/tests/recording_sink.h"

#include <gtest/gtest.h>

namespace loop_engine {
namespace {

using testing::recording_sink;
// The 2*fo limit is therefore 2e6: entries such as 1e6, 1.5e6 and 1.999e6 fall below it, while
// those from 3e6 up pass.
constexpr double fo = 1e6;
using testing::row;

// Leaving out idx selects the first entry of each list, which is enough for lists of one value.
// Indices count from 1, not 0.
parasitic_functions form(const parasitic_lists& l, recording_sink& sink,
                         const parasitic_indices& idx = first_parasitic_values) {
    return form_parasitic_functions(fo, l, idx, sink);
}

TEST(Parasitics, NoneGivesConstantOne) {
    recording_sink sink;
    const auto p = form({}, sink);
    EXPECT_EQ(p.para_poles, polynomial{1.0});
    EXPECT_EQ(p.para_zeros, polynomial{1.0});
    EXPECT_TRUE(p.complete);
    EXPECT_TRUE(sink.dialogs.empty());
}

TEST(Parasitics, RealPoleAndComplexPairFactorsArePadded) {
    // A pole at f contributes the factor s/w + 1 with w = 2 pi f, stored highest power first.
    // EXPECT_EQ compares the doubles exactly, so the expected values below must round just as the
    // computed ones do; rewriting 1/(w*w) as another equal formula could fail.
    const double w = two_pi * 5e6;
    recording_sink sink;
    parasitic_lists real;
    real.pole1 = row({5e6});
    const auto r = form(real, sink);
    EXPECT_EQ(r.para_poles, (polynomial{1.0 / w, 1.0}));
    // The constant 1 gets a leading zero to match the two pole coefficients; a zero highest power
    // leaves its value unchanged.
    EXPECT_EQ(r.para_zeros, (polynomial{0.0, 1.0}));

    parasitic_lists pair = real;
    pair.q1 = row({0.5});
    const auto c = form(pair, sink);
    // With a Q the slot yields s^2/w^2 + s/(w Q) + 1 in place of the real factor, not multiplied
    // by it. Q = 0.5 makes the middle term 2/w, a double pole at -w.
    EXPECT_EQ(c.para_poles, (polynomial{1.0 / (w * w), 1.0 / (w * 0.5), 1.0}));
    EXPECT_EQ(c.para_zeros, (polynomial{0.0, 0.0, 1.0}));

    // Zeros outnumbering poles pad the poles.
    parasitic_lists zeros;
    zeros.zero1 = row({3e6});
    zeros.zero2 = row({4e6});
    const auto z = form(zeros, sink);
    EXPECT_EQ(z.para_poles, (polynomial{0.0, 0.0, 1.0}));
    EXPECT_EQ(z.para_zeros,
              conv(polynomial{1.0 / (two_pi * 3e6), 1.0}, polynomial{1.0 / (two_pi * 4e6), 1.0}));
    EXPECT_TRUE(sink.dialogs.empty());
}

TEST(Parasitics, EachCheckItsMessageAndTitle) {
    // One faulty set of lists with the exact dialog it must raise; what only labels a failure.
    struct row_case {
        const char* what;
        parasitic_lists lists;
        const char* message;
        const char* title;
    };
    // Starts each case from empty lists, so only the slots its setter touches are defined and no
    // value leaks in from another case.
    auto with = [](auto set) {
        parasitic_lists l;
        set(l);
        return l;
    };
    // These four texts are shared between slots, so the title is what tells one failing slot from
    // another.
    const char* pole_le0 = "Error: parasitic poles must be > 0!";
    const char* pole_lt2 = "Error: parasitic poles must be >= 2*fo!";
    const char* zero_le0 = "Error: parasitic zeros must be > 0!";
    const char* zero_lt2 = "Error: parasitic zeros must be >= 2*fo!";
    const row_case cases[] = {
        {"pole1 0", with([](auto& l) { l.pole1 = row({0.0}); }), pole_le0, "paris. pole1 <= 0.0"},
        {"pole1 1.999e6", with([](auto& l) { l.pole1 = row({1.999e6}); }), pole_lt2,
         "paris. pole1 < 2*fo"},
        {"Q1 0", with([](auto& l) {
             // The pole is valid here so that the zero Q is the only thing left to fail.
             l.pole1 = row({5e6});
             l.q1 = row({0.0});
         }),
         "Error: parasitic Q must be > 0!", "paris. Q <= 0.0"},
        {"Q1 without pole1", with([](auto& l) { l.q1 = row({0.7}); }),
         "Error: parasitic pole1 is not defined!", "paris. pole1 not defined"},
        {"pole2 -1", with([](auto& l) { l.pole2 = row({-1.0}); }), pole_le0, "paris. pole2 <= 0.0"},
        {"pole2 1e6", with([](auto& l) { l.pole2 = row({1e6}); }), pole_lt2, "paris. pole2 < 2*fo"},
        {"Q2 -1", with([](auto& l) { l.q2 = row({-1.0}); }), "Error: parasitic Q must be > 0!",
         "paris. Q2 <= 0.0"},
        {"Q2 without pole2", with([](auto& l) { l.q2 = row({2.0}); }),
         "Error: parasitic pole2 is not defined!", "paris. pole2 not defined"},
        {"pole3 0", with([](auto& l) { l.pole3 = row({0.0}); }), pole_le0, "paris. pole4 <= 0.0"},
        {"pole3 1e6", with([](auto& l) { l.pole3 = row({1e6}); }), pole_lt2, "paris. pole3 < 2*fo"},
        {"pole4 0", with([](auto& l) { l.pole4 = row({0.0}); }), pole_le0, "paris. pole5 <= 0.0"},
        {"pole4 1e6", with([](auto& l) { l.pole4 = row({1e6}); }), pole_lt2, "paris. pole4 < 2*fo"},
        {"zero1 0", with([](auto& l) { l.zero1 = row({0.0}); }), zero_le0, "paris. zero1 <= 0.0"},
        {"zero1 1e6", with([](auto& l) { l.zero1 = row({1e6}); }), zero_lt2, "paris. zero1 < 2*fo"},
        {"zero2 0", with([](auto& l) { l.zero2 = row({0.0}); }), zero_le0, "paris. zero2 <= 0.0"},
        {"zero2 1e6", with([](auto& l) { l.zero2 = row({1e6}); }), zero_lt2, "paris. zero2 < 2*fo"},
        // The first failing slot wins: pole 1 before its Q.
        {"pole1 and Q1 bad", with([](auto& l) {
             l.pole1 = row({0.0});
             l.q1 = row({-1.0});
         }),
         pole_le0, "paris. pole1 <= 0.0"},
    };
    for (const auto& c : cases) {
        // A new sink for each case keeps the dialog count at one; the ASSERT on it also guards the
        // dialogs[0] accesses that follow.
        recording_sink sink;
        const auto p = form(c.lists, sink);
        ASSERT_EQ(sink.dialogs.size(), 1u) << c.what;
        EXPECT_EQ(sink.dialogs[0].message, c.message) << c.what;
        EXPECT_EQ(sink.dialogs[0].title, c.title) << c.what;
        EXPECT_FALSE(p.complete) << c.what;
    }
}

TEST(Parasitics, TwiceFoPassesAndAFailureReturnsTheUnpaddedFactorsSoFar) {
    recording_sink sink;
    parasitic_lists edge;
    // Exactly 2*fo, and both numbers are exact doubles, so this pins the check as a strict
    // less-than.
    edge.pole1 = row({2e6});
    EXPECT_TRUE(form(edge, sink).complete);
    EXPECT_TRUE(sink.dialogs.empty());

    parasitic_lists l;
    l.pole1 = row({5e6});
    // 1.5e6 is below 2e6, so forming stops here: pole1 has already given its factor, zero1 has not
    // been read. The result keeps two pole coefficients against one zero coefficient, because
    // padding comes only after all checks pass.
    l.pole3 = row({1.5e6});
    l.zero1 = row({3e6});
    const auto p = form(l, sink);
    EXPECT_FALSE(p.complete);
    EXPECT_EQ(p.para_poles, (polynomial{1.0 / (two_pi * 5e6), 1.0}));
    EXPECT_EQ(p.para_zeros, polynomial{1.0});
    EXPECT_FALSE(p.equal_length());
}

TEST(Sweep, NoListsIsOneNominalCase) {
    // Four different numbers show the member order: K takes the first, Qp the last.
    const open_loop_values nominal{4.0, 3.0, 2.0, 1.0};
    const sweep_plan plan(nominal, {}, {});
    // An empty list counts as one position, not none; otherwise the product of the counts would be
    // 0 and the nominal loop would vanish.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].values.K, 4.0);
    EXPECT_EQ(plan[0].values.Qp, 1.0);
    EXPECT_EQ(plan[0].indices, first_parasitic_values);
}

TEST(Sweep, AlterationsComeAfterTheNominalValue) {
    alteration_lists alt;
    // Alterations are relative: -0.1 turns 10 into 10 * (1 - 0.1) = 9, so the cases run 10, 9, 11
    // in list order after the nominal.
    alt.K = row({-0.1, 0.1});
    const sweep_plan plan({10.0, 0.0, 0.0, 0.0}, alt, {});
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].values.K, 10.0);
    EXPECT_EQ(plan[1].values.K, 10.0 * 0.9);
    EXPECT_EQ(plan[2].values.K, 10.0 * 1.1);
    // Unused parameters stay 0 whatever their alteration.
    alt.fp = row({0.5});
    // Index 5 is the last of 3 * 2 cases, where both K and fp are altered; 0 * 1.5 is still 0.
    EXPECT_EQ(sweep_plan({10.0, 0.0, 0.0, 0.0}, alt, {})[5].values.fp, 0.0);
}

TEST(Sweep, TwelveNestedLevelsOutermostFirst) {
    alteration_lists alt;
    alt.K = row({0.1});       // 2 positions
    alt.Qp = row({0.2, 0.3}); // 3
    parasitic_lists par;
    // Unlike alterations, parasitic lists get no extra nominal position: two entries make two
    // positions, not three.
    par.pole1 = row({4e6, 8e6});      // 2
    par.zero2 = row({3e6, 5e6, 7e6}); // 3
    const sweep_plan plan({1.0, 1.0, 1.0, 1.0}, alt, par);
    ASSERT_EQ(plan.size(), 2u * 3u * 2u * 3u);
    std::size_t i = 0;
    // The loops mirror the plan's nesting, with K slowest and zero2 fastest. So plan[3] is the
    // first case with the second pole1, plan[6] the first with Qp = 1.2 and plan[18] the first
    // with K = 1.1.
    for (double k : {1.0, 1.1})
        for (double q : {1.0, 1.2, 1.3})
            for (std::size_t p1 = 1; p1 <= 2; ++p1)
                for (std::size_t z2 = 1; z2 <= 3; ++z2, ++i) {
                    const auto c = plan[i];
                    EXPECT_EQ(c.values.K, k) << i;
                    EXPECT_EQ(c.values.Qp, q) << i;
                    EXPECT_EQ(c.values.fp, 1.0) << i;
                    // Slot 0 holds the pole1 position and slot 7 that of zero2, each counted from
                    // 1. Slot 1 has no list here and stays at 1.
                    EXPECT_EQ(c.indices[0], p1) << i;
                    EXPECT_EQ(c.indices[7], z2) << i;
                    EXPECT_EQ(c.indices[1], 1u) << i;
                }
}

TEST(Sweep, EachCaseUsesItsOwnPoleAndQ) {
    parasitic_lists par;
    par.pole1 = row({4e6, 8e6});
    par.q1 = row({0.5, 1.0});
    // Only K is nonzero, so the open loop is K/s times the parasitic pair, which keeps the pair's
    // coefficients readable in the closed loop.
    const sweep_plan plan({two_pi * fo, 0.0, 0.0, 0.0}, {}, par);
    ASSERT_EQ(plan.size(), 4u);
    // Q varies fastest: (4e6, 0.5), (4e6, 1), (8e6, 0.5), (8e6, 1). Reusing the first list entries
    // for every case would fail from the second one on.
    std::size_t i = 0;
    for (double f : {4e6, 8e6})
        for (double q : {0.5, 1.0}) {
            recording_sink sink;
            const auto loop = realise_case(plan[i++], fo, par, 1, 1, sink);
            ASSERT_TRUE(loop);
            const double w = two_pi * f;
            // closed_poles = s * pair(s) + K: its s^2 and s^3 coefficients are the pair's.
            EXPECT_DOUBLE_EQ(loop->closed_poles[0], 1.0 / (w * w));
            EXPECT_DOUBLE_EQ(loop->closed_poles[1], 1.0 / (w * q));
            // The last coefficients are the values at s = 0, so their ratio is the DC gain.
            EXPECT_DOUBLE_EQ(loop->closed_zeros.back() / loop->closed_poles.back(), 1.0);
        }
}

TEST(Sweep, CaseWithUnequalUnpaddedPolynomialsEndsTheRun) {
    parasitic_lists par;
    par.pole1 = row({5e6});
    // The first entry passes and the second lies below 2e6, so only plan[1] fails.
    par.pole3 = row({3e6, 1e6});
    const sweep_plan plan({two_pi * fo, 0.0, 0.0, 0.0}, {}, par);
    recording_sink sink;
    EXPECT_TRUE(realise_case(plan[0], fo, par, 1, 1, sink));
    // The rejected pole3 leaves pole1's two coefficients against the single zero coefficient, and
    // unequal lengths give no loop. The sink is shared by both calls, so the one dialog also shows
    // that plan[0] raised none.
    EXPECT_FALSE(realise_case(plan[1], fo, par, 1, 1, sink));
    ASSERT_EQ(sink.dialogs.size(), 1u);
    EXPECT_EQ(sink.dialogs[0].title, "paris. pole3 < 2*fo");
}

} // namespace
} // namespace loop_engine
