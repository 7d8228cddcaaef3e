/*
 * Builds the inputs that the compute_parts tests share: design_of feeds the parasitic functions
 * into the synthesis at the common frequency fo, pump_inputs supplies charge-pump gains, and
 * text_of renders numbers for expected messages.
 */
#pragma once

#include "engine/parts/parts.h"
#include "engine/parts/tests/design_helpers.h"

#include <cstdio>
#include <string>

namespace loop_engine::parts::testing {

inline std::string text_of(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", v);
    return buffer;
}

inline parts_design design_of(int n, int type, filter_shape shape, double fz_over_fo,
                              parasitic_lists par = {}) {
    loop_engine::testing::recording_sink sink;
    const auto p = form_parasitic_functions(fo, par, first_parasitic_values, sink);
    const auto v = calc_open_loop_values(fo, fz_over_fo, n, type, shape, p.para_zeros, p.para_poles,
                                         0.5, 40.0, sink);
    // This does not stop the test: after a failed synthesis the caller still gets default values
    // to run on.
    EXPECT_TRUE(v && sink.dialogs.empty());
    return {v.value_or(open_loop_values{}), n, type, fo, par};
}

inline parts_inputs pump_inputs() {
    parts_inputs in;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.N = 98.3;
    return in;
}

} // namespace loop_engine::parts::testing
