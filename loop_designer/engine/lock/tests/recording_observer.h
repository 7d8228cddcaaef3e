#pragma once

#include "engine/lock/lock_sim.h"

#include <vector>

namespace loop_engine::lock::testing {

// Keeps every row a run reports; stops the run once `stop_after` of the
// progress questions have been asked (never by default).
struct recording_observer : lock_observer {
    std::vector<period_row> rows;
    std::vector<edge_row> edge_rows;
    bool trace = false;
    int stop_after = -1;
    int asked = 0;

    void period(const period_row& r) override { rows.push_back(r); }
    bool edges() const override { return trace; }
    void edge(const edge_row& r) override { edge_rows.push_back(r); }
    bool keep_going(double) override { return stop_after < 0 || ++asked < stop_after; }
};

} // namespace loop_engine::lock::testing
