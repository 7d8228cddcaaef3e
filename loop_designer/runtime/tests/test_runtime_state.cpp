// A saved state put back: whatever was created, changed or deleted since,
// in any order of saves and restores, the runtime is as it was saved.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/headless_services.h"

namespace {

using namespace loop_runtime;

// Everything a program can see of the runtime, as text.
std::string seen(const runtime& r) {
    std::ostringstream out;
    for (handle h = 0; h < 64; ++h) {
        if (!r.is_valid(h))
            continue;
        const graphics_object& o = r.get(h);
        out << h << " " << o.tag << " '" << o.string << "' " << o.value << " " << o.parent << " [";
        for (handle k : o.children)
            out << k << " ";
        out << "]\n";
    }
    out << "current " << r.current_figure() << " lasterr " << r.lasterr() << "\n";
    return out.str();
}

class runtime_state : public ::testing::Test {
  protected:
    headless_services s;
    runtime r{s};
    handle fig = r.create(object_type::figure, 0, "fig");
    handle edit = r.create(object_type::control, fig, "edit");
    handle other = r.create(object_type::figure, 0, "other");
};

TEST_F(runtime_state, restoring_puts_back_every_object_and_the_figure_order) {
    runtime::state a = r.save_state();
    const std::string at_a = seen(r);

    // Changes of every kind, then back: the restore that follows a save.
    r.set_string(edit, "typed");
    const handle made = r.create(object_type::control, fig, "made");
    r.remove(other);
    r.set_current_figure(fig);
    r.set_lasterr("failed");
    ASSERT_NE(seen(r), at_a);
    r.restore_state(a);
    EXPECT_EQ(seen(r), at_a);
    // A handle made after the save is made again: the next one is the same.
    EXPECT_EQ(r.create(object_type::control, fig, "made"), made);

    runtime::state b = r.save_state();
    const std::string at_b = seen(r);
    r.set_value(edit, 3);
    r.restore_state(a); // another state than the last saved
    EXPECT_EQ(seen(r), at_a);
    r.set_string(edit, "again");
    r.restore_state(b);
    EXPECT_EQ(seen(r), at_b);
    r.remove(fig);
    r.restore_state(b); // the last restored, changed since
    EXPECT_EQ(seen(r), at_b);
    r.restore_state(a);
    r.restore_state(a); // twice with nothing between
    EXPECT_EQ(seen(r), at_a);
}

} // namespace
