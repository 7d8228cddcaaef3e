#pragma once

#include "engine/synthesis.h"
#include "engine/tests/recording_sink.h"

#include <gtest/gtest.h>

namespace loop_engine::parts::testing {

inline constexpr double fo = 1e6;

// The ideal design of a shape (the synthesis' values without parasitics).
inline open_loop_values ideal_design(int n, int type, filter_shape shape, double fz_over_fo,
                                     double pripple = 0.5, double sripple = 40.0) {
    loop_engine::testing::recording_sink sink;
    const auto v =
        ideal_closed_to_ideal_open(fo, fz_over_fo, n, type, shape, pripple, sripple, sink);
    EXPECT_TRUE(v && sink.dialogs.empty());
    return v.value_or(open_loop_values{});
}

// The ideal closed loop of a design (no parasitics).
inline closed_loop open_to_closed_ideal(const open_loop_values& v, int n, int type) {
    loop_engine::testing::recording_sink sink;
    return *open_to_closed(v, n, type, {1.0}, {1.0}, sink);
}

} // namespace loop_engine::parts::testing
