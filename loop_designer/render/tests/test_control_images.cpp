// Each plot kind against a committed control image, so that a change that
// moves, recolours or drops anything in the picture shows up. Budget: at
// most 0.3% of the pixels may differ by more than 48 of 255 in a channel,
// room for a font or cairo update's antialiasing, not for a moved line.
//
// After a change that is meant to alter the pictures, look at the new ones
// and write them as the controls:
//   LOOP_RENDER_UPDATE_CONTROLS=1 loop_render_tests --gtest_filter='control*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "picture.h"
#include "plot_kinds.h"

namespace render_test {
namespace {

namespace fs = std::filesystem;

TEST(control_images, EachPlotKindMatchesItsControl) {
    struct kind_case {
        const char* name;
        std::function<void(plot_window&)> make;
        loop_render::ink colours;
    };
    const kind_case cases[] = {
        {"pole_zero", pole_zero, loop_render::ink::screen},
        {"transfer", transfer, loop_render::ink::screen},
        {"step", step, loop_render::ink::screen},
        {"noise", [](plot_window& w) { noise(w); }, loop_render::ink::screen},
        {"noise_print", [](plot_window& w) { noise(w); }, loop_render::ink::colour_print},
    };
    const bool update = std::getenv("LOOP_RENDER_UPDATE_CONTROLS") != nullptr;
    for (const kind_case& c : cases) {
        plot_window w;
        c.make(w);
        const loop_render::frame f{480, 360, c.colours};
        const fs::path control = fs::path(LOOP_RENDER_CONTROLS) / (std::string(c.name) + ".png");
        if (update) {
            loop_render::write_figure(w.rt, w.figure, control, "png", f);
            continue;
        }
        ASSERT_TRUE(fs::exists(control)) << control << " is missing; see the top of this file";
        fs::path now = output_folder("control") / (std::string(c.name) + ".png");
        loop_render::write_figure(w.rt, w.figure, now, "png", f);
        double share = share_differing(read_png(now), read_png(control), 48);
        EXPECT_LT(share, 0.003) << c.name << " differs from its control in " << share * 100
                                << "% of pixels; compare " << now << " with " << control;
    }
}

} // namespace
} // namespace render_test
