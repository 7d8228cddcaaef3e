#pragma once

// The search for the loop bandwidth fo (and, for a type-2 loop, the zero's
// place fz/fo) of least jitter. The search only knows a function that gives
// the jitter and phase margin of the design at one (fo, fz/fo), or why the
// design fails there; what "jitter" means (over which band, from which
// sources) is that function's business.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace loop_engine::parts {

// The design at one point of the search.
struct search_point {
    double fo = 0.0;                 // Hz
    double fz_fo = 0.0;              // fz/fo (0 for a type-1 loop)
    std::optional<double> jitter_fs; // empty where the design fails
    std::optional<double> pm;        // phase margin, degrees, when there is a crossover
    std::string reason;              // why the design fails here

    bool ok() const { return jitter_fs.has_value(); }
};

// Must be callable from several threads at once when plan.threads > 1.
using point_evaluator = std::function<search_point(double fo, double fz_fo)>;

struct search_plan {
    double fo_from = 0.0; // Hz, the grid's ends
    double fo_to = 0.0;
    int fo_points = 41; // logarithmic grid, ends included
    double fz_fo = 0.0; // the design's fz/fo, held when it is not searched
    bool search_fz = false;
    double fz_from = 0.02;
    double fz_to = 0.5;
    int fz_points = 13;
    double rel_step = 1e-4; // the refinement stops at this relative step
    int threads = 1;        // grid points evaluated at once
};

// Why a plan cannot be searched (ends not positive and increasing, fewer than
// 2 points, a step not in (0, 0.1)); nullopt when it can.
std::optional<std::string> plan_refusal(const search_plan& plan);

// Called after each evaluation with the count so far and the count expected
// (an estimate once the refinement runs); returning false stops the search.
using search_progress = std::function<bool(std::size_t done, std::size_t expected)>;

struct search_result {
    // One point per fo of the grid where the design works: with fz/fo
    // searched, the best fz/fo at that fo.
    std::vector<search_point> curve;
    // Every point evaluated where the design fails, grid and refinement.
    std::vector<search_point> skipped;
    std::optional<search_point> best; // empty when the design failed everywhere
    bool cancelled = false;
    std::size_t evaluations = 0;
};

// The grid, then around its least point a golden-section refinement in
// ln fo (and, alternating with it, in ln fz/fo) down to plan.rel_step. The
// best point is the least jitter of all points evaluated; failing points are
// never chosen. The plan must pass plan_refusal.
search_result find_optimum(const point_evaluator& at, const search_plan& plan,
                           const search_progress& progress = {});

} // namespace loop_engine::parts
