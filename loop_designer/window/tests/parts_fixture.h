#pragma once

// A started program with the Parts window at hand: opened from the design
// window's menu, typed into, its labels read.
#include <string>
#include <vector>

#include "apply_fixture.h"
#include "window/parts_window.h"

namespace window_test {

inline const std::vector<setting> type2_design{
    {"fo_value", "1e6"},       {"pll_plot_type", "step"}, {"ref_freq_value", "5e7"},
    {"out_freq_value", "1e9"}, {"pll_type", 2.0},         {"fz_over_fo_value", "0.25"}};

class parts_window : public apply_program {
  protected:
    handle parts_fig() const { return find_parts_window(rt); }
    handle in_parts(const std::string& tag) const {
        for (handle x : rt.tagged_objects(parts_fig()))
            if (rt.get(x).tag == tag)
                return x;
        ADD_FAILURE() << "no control " << tag;
        return 0;
    }
    const std::string& shown(const std::string& tag) const { return rt.get(in_parts(tag)).string; }
    std::string cell(int r, int c) const {
        return shown("parts_cell_" + std::to_string(r) + "_" + std::to_string(c));
    }
    // The design window's menu item.
    void open() {
        for (handle x : rt.tagged_objects(fig))
            if (rt.get(x).tag == "parts")
                rt.dispatch(rt.get(x).callback, x);
    }
    // Typing into one of the Parts window's fields and pressing Enter.
    void type_parts(const std::string& setting, const std::string& s) {
        handle c = in_parts(parts_input_tag(setting));
        rt.set_string(c, s);
        rt.dispatch(rt.get(c).callback, c);
    }
    const parts_panel& panel() { return program.parts(); }
    std::vector<std::string> clipboard() const {
        std::vector<std::string> out;
        for (const service_event& e : svc.events_of(kind::clipboard))
            out.push_back(e.message);
        return out;
    }
    void design_with_parts() {
        set(type2_design);
        apply();
        open();
        type_parts("icp", "1e-3");
        type_parts("kv", "30e6");
    }
};

} // namespace window_test
