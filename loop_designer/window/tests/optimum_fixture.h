#pragma once

// The Parts window with a design whose jitter has its least value inside
// the search's range, and the optimum window at hand.
#include <string>
#include <vector>

#include "parts_fixture.h"
#include "window/optimum_plot.h"

namespace window_test {

// A third-order type-2 synthesizer at a typed fo of 100 kHz: detector floor
// and VCO noise, so the jitter is least somewhere in fo/10 .. 10 fo.
inline const std::vector<setting> synthesizer{
    {"fo_value", "1e5"},        {"fz_over_fo_value", "0.25"},
    {"pll_plot_type", "noise"}, {"pll_order", 3.0},
    {"pll_type", 2.0},          {"ref_freq_value", "1e7"},
    {"out_freq_value", "1e9"},  {"ch_pump_value", "-105"},
    {"vco_value", "-120"},      {"freq_offset_value", "1e6"}};

class optimum_window : public parts_window {
  protected:
    void synthesizer_in_parts_window() {
        set(synthesizer);
        apply();
        open();
    }
    handle in_figure(handle figure, const std::string& tag) const {
        for (handle x : rt.tagged_objects(figure))
            if (rt.get(x).tag == tag)
                return x;
        ADD_FAILURE() << "no object " << tag;
        return 0;
    }
    void press(handle control) { rt.dispatch(rt.get(control).callback, control); }
    void optimise() {
        svc.take_events();
        press(in_parts("optimise"));
    }
    handle optimum_fig() const { return find_optimum_window(rt); }
    std::string optimum_shown(const std::string& tag) const {
        return rt.get(in_figure(optimum_fig(), tag)).string;
    }
};

} // namespace window_test
