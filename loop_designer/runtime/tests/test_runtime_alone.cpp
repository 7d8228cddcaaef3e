// The runtime on its own, with no window built over it: plotting makes the
// figure and axes it needs.
#include <gtest/gtest.h>

#include "runtime/headless_services.h"
#include "runtime/plotting.h"

namespace {

using namespace loop_runtime;

TEST(Plotting, GcaMakesAFigureAndAxesWhenThereIsNone) {
    headless_services s;
    runtime r{s};
    handle ax = gca(r);
    EXPECT_EQ(r.get(ax).type, object_type::axes);
    EXPECT_EQ(r.current_figure(), r.figure_of(ax));
    EXPECT_EQ(gca(r), ax);
}

} // namespace
