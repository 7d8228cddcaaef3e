// The pump leakage's spurs in the Parts window's loop panel: one line per
// k f_ref and the ripple, consistent with each other, following the typed
// leakage without Apply.
#include <cmath>
#include <cstdlib>

#include "parts_fixture.h"

namespace window_test {
namespace {

namespace parts = loop_engine::parts;

TEST_F(parts_window, LeakageSpursShowInTheLoopPanelAndFollowTheInput) {
    design_with_parts();
    EXPECT_EQ(shown("parts_spurs"), "-"); // no leakage given
    type_parts("i_leak", "1e-9");
    const std::string text = shown("parts_spurs");
    ASSERT_TRUE(panel().spurs() && *panel().spurs()) << text;
    const parts::leakage_spurs& s = **panel().spurs();
    ASSERT_EQ(s.spurs.size(), 5u);
    // One line per k f_ref, then the ripple.
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    ASSERT_EQ(lines.size(), 6u) << text;
    for (int k = 1; k <= 5; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        EXPECT_EQ(lines[i].rfind(loop_window::engineering(k * 5e7, "Hz") + ": ", 0), 0u)
            << lines[i];
        EXPECT_NE(lines[i].find(" dBc"), std::string::npos);
    }
    EXPECT_EQ(lines[5].rfind("Vtune ripple: ", 0), 0u);
    // The spur at f_ref is the ripple's FM sideband: Kv (ripple / 2) / f_ref.
    const double from_ripple = 20 * std::log10(30e6 * s.ripple_v / 2 / 5e7);
    EXPECT_NEAR(std::strtod(lines[0].c_str() + lines[0].find(": ") + 2, nullptr), from_ripple,
                0.051);
    // Twice the leakage: 6 dB more, at once, without Apply.
    const double before = s.spurs[0].dbc;
    type_parts("i_leak", "2e-9");
    EXPECT_NEAR((**panel().spurs()).spurs[0].dbc - before, 20 * std::log10(2.0), 1e-9);
    type_parts("i_leak", "0");
    EXPECT_EQ(shown("parts_spurs"), "-");
}

} // namespace
} // namespace window_test
