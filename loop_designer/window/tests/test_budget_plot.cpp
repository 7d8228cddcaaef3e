// The noise budget's own window: opened from the Parts window, a curve per
// source and the heavier total, the mask, the shares in the legend, redrawn
// on every Apply, and the Parts figure left with its Bode plot alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "parts_fixture.h"
#include "runtime/plotting.h"
#include "window/budget_plot.h"

namespace window_test {

namespace {

class budget_plot : public parts_window {
  protected:
    void noise_design_with_parts(const std::string& mask = {}) {
        set({{"ch_pump_value", "-100"}, {"template_data", mask}});
        design_with_parts();
        set({{"pll_plot_type", "noise"}});
        type_parts("ref_noise", "-150");
        apply();
    }
    void open_budget() {
        for (handle m : rt.tagged_objects(parts_fig()))
            if (rt.get(m).tag == "noise_budget")
                rt.dispatch(rt.get(m).callback, m);
    }
    handle budget_ax() const {
        for (handle x : rt.tagged_objects(find_budget_window(rt)))
            if (rt.get(x).tag == budget_axes_tag)
                return x;
        return 0;
    }
    std::vector<std::string> legend_entries() const {
        for (handle c : rt.get(find_budget_window(rt)).children)
            if (rt.get(c).type == object_type::legend)
                return rt.get(c).legend_entries;
        return {};
    }
    const parts::noise_budget& nominal() { return *panel().last_apply()->budget.nominal; }
};

std::vector<double> decibels(const std::vector<double>& v) {
    std::vector<double> out;
    for (double x : v)
        out.push_back(10 * std::log10(x));
    return out;
}

} // namespace

TEST_F(budget_plot, DrawsEverySourceTheHeavierTotalAndTheSharesInTheLegend) {
    noise_design_with_parts();
    open_budget();
    ASSERT_NE(find_budget_window(rt), 0u);
    EXPECT_EQ(rt.get(find_budget_window(rt)).name, "Noise Budget");
    const parts::noise_budget& b = nominal();
    // The resistors, the detector and the reference at least.
    ASSERT_GE(b.sources.size(), 3u);
    const std::vector<handle> lines = axes_lines(rt, budget_ax());
    ASSERT_EQ(lines.size(), b.sources.size() + 1);
    const std::vector<std::string> entries = legend_entries();
    ASSERT_EQ(entries.size(), lines.size());
    double percent = 0;
    for (std::size_t i = 0; i < b.sources.size(); ++i) {
        const graphics_object& l = rt.get(lines[i]);
        EXPECT_EQ(l.x_data, b.f);
        EXPECT_EQ(l.y_data, decibels(b.sources[i].density)) << b.sources[i].name;
        EXPECT_LT(l.line_width, rt.get(lines.back()).line_width);
        // "R2 12.3 %": the name, then the share the table shows.
        const std::string prefix = b.sources[i].name + " ";
        ASSERT_EQ(entries[i].rfind(prefix, 0), 0u) << entries[i];
        ASSERT_EQ(entries[i].back(), '%') << entries[i];
        percent += std::strtod(entries[i].c_str() + prefix.size(), nullptr);
    }
    // One case: the shares are single numbers and the whole is counted.
    EXPECT_NEAR(percent, 100.0, 0.05 * b.sources.size());
    EXPECT_EQ(rt.get(lines.back()).y_data, decibels(b.total));
    EXPECT_EQ(entries.back(), "total");
    EXPECT_NE(rt.get(budget_ax()).title.find("jitter"), std::string::npos);
    // The Parts figure still holds its two Bode axes and no other.
    int axes_in_parts = 0;
    for (handle c : rt.get(parts_fig()).children)
        axes_in_parts += rt.get(c).type == object_type::axes;
    EXPECT_EQ(axes_in_parts, 2);
}

TEST_F(budget_plot, TheMaskIsDrawnInEitherLayoutOfItsTable) {
    struct mask_case {
        const char* text;
    };
    for (const mask_case& c :
         {mask_case{"1e4 -90\n1e6 -120\n1e7 -140"}, mask_case{"1e4 1e6 1e7\n-90 -120 -140"}}) {
        SCOPED_TRACE(c.text);
        noise_design_with_parts(c.text);
        open_budget();
        const std::vector<handle> lines = axes_lines(rt, budget_ax());
        ASSERT_EQ(lines.size(), nominal().sources.size() + 2);
        const graphics_object& mask = rt.get(lines.back());
        EXPECT_EQ(mask.x_data, (std::vector<double>{1e4, 1e6, 1e7}));
        EXPECT_EQ(mask.y_data, (std::vector<double>{-90, -120, -140}));
        EXPECT_EQ(legend_entries().back(), "mask");
    }
}

TEST_F(budget_plot, EveryApplyRedrawsItAndARunWithoutBudgetEmptiesIt) {
    open();
    open_budget();
    // Open before any noise run: empty, and the title says why.
    EXPECT_TRUE(axes_lines(rt, budget_ax()).empty());
    EXPECT_NE(rt.get(budget_ax()).title.find("No budget"), std::string::npos);
    noise_design_with_parts();
    const std::size_t detector = [&] {
        for (std::size_t i = 0; i < nominal().sources.size(); ++i)
            if (nominal().sources[i].name == "detector")
                return i;
        return nominal().sources.size();
    }();
    ASSERT_LT(detector, nominal().sources.size());
    const std::vector<double> before = rt.get(axes_lines(rt, budget_ax())[detector]).y_data;
    set({{"ch_pump_value", "-90"}});
    apply();
    const std::vector<double> after = rt.get(axes_lines(rt, budget_ax())[detector]).y_data;
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NEAR(after.front() - before.front(), 10.0, 1e-9);
    set({{"pll_plot_type", "step"}});
    apply();
    EXPECT_TRUE(axes_lines(rt, budget_ax()).empty());
    EXPECT_NE(rt.get(budget_ax()).title.find("No budget"), std::string::npos);
}

} // namespace window_test
