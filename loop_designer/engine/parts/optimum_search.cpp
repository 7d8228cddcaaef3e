/*
 * Minimises jitter over bandwidth, and optionally over the zero ratio as well, by a coarse
 * logarithmic grid followed by golden-section refinement around the best grid point. The grid runs
 * on several threads and its results are recorded only after they have joined; the refinement then
 * runs on the calling thread alone. Each recorded evaluation can replace the best point, so the
 * refinement steps return nothing and read their outcome from there. Cancelling through the
 * progress callback ends either stage early. The plan must already satisfy plan_refusal's
 * conditions.
 */
#include "engine/parts/optimum_search.h"

#include "engine/parts/format.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace loop_engine::parts {

namespace {

// Stands for the jitter of a failed or cancelled point, so that a section moves away from it
// towards any finite value.
constexpr double inf = std::numeric_limits<double>::infinity();
// About 0.618; its square equals one minus itself, which is what lets a section reuse one of its
// two inner points after each cut.
const double golden = 0.5 * (std::sqrt(5.0) - 1.0);

// n points from a to b, equally spaced in ln, the ends exact.
std::vector<double> log_grid(double a, double b, int n) {
    // From 1e3 to 1e5 with n = 3 the step is ln(100)/2, giving 1e3, 1e4, 1e5. n must be at least
    // 2, and the last value is assigned outright to escape rounding in exp.
    std::vector<double> out(static_cast<std::size_t>(n));
    const double step = std::log(b / a) / (n - 1);
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = a * std::exp(step * i);
    out.back() = b;
    return out;
}

// Evaluations needed to shrink a bracket of width w (in ln) to tol.
std::size_t golden_count(double w, double tol) {
    // Two opening evaluations plus one per cut: w = 0.1 and tol = 0.01 give 2.303/0.481 = 4.8,
    // truncated to 4, so 6. The figure feeds the progress estimate only.
    return w <= tol ? 0 : 2 + static_cast<std::size_t>(std::log(w / tol) / -std::log(golden));
}

// Good for one run, which moves the result out. It keeps references to the evaluator, plan and
// callback, so these must outlive it.
class search {
  public:
    search(const point_evaluator& at, const search_plan& plan, const search_progress& progress)
        : at_(at), plan_(plan), progress_(progress) {}

    search_result run() {
        fo_grid_ = log_grid(plan_.fo_from, plan_.fo_to, plan_.fo_points);
        fz_grid_ = plan_.search_fz ? log_grid(plan_.fz_from, plan_.fz_to, plan_.fz_points)
                                   : std::vector<double>{plan_.fz_fo};
        const std::size_t grid = fo_grid_.size() * fz_grid_.size();
        // A bracket spans the two grid steps around the best point. With both variables the number
        // of rounds isn't known ahead, so four sections are assumed.
        expected_ = grid + (plan_.search_fz ? 4 : 1) * golden_count(2 * fo_step(), plan_.rel_step);
        evaluate_grid();
        if (out_.best && !out_.cancelled)
            refine();
        return std::move(out_);
    }

  private:
    double fo_step() const { return std::log(plan_.fo_to / plan_.fo_from) / (plan_.fo_points - 1); }

    void record(const search_point& p) {
        ++out_.evaluations;
        if (!p.ok()) {
            out_.skipped.push_back(p);
            return;
        }
        // The strict comparison keeps the earlier of two equal points.
        if (!out_.best || *p.jitter_fs < *out_.best->jitter_fs)
            out_.best = p;
    }

    // The grid, on plan.threads threads; the calling thread reports progress.
    void evaluate_grid() {
        // The ratio varies fastest, and the recording loop's index i * fz_grid_.size() + j depends
        // on this order.
        std::vector<std::pair<double, double>> where;
        for (double fo : fo_grid_)
            for (double r : fz_grid_)
                where.emplace_back(fo, r);
        // Sized in full beforehand, so that each thread writes only the slots it claims and no
        // lock or reallocation is involved.
        std::vector<search_point> points(where.size());
        std::atomic<std::size_t> next{0}, done{0};
        std::atomic<bool> stop{false};
        auto work = [&](bool reporting) {
            // The atomic increment hands each index to one thread. After a stop no new index is
            // claimed, but evaluations under way still finish.
            for (std::size_t i; !stop && (i = next++) < where.size();) {
                points[i] = at_(where[i].first, where[i].second);
                const std::size_t d = ++done;
                if (reporting && progress_ && !progress_(d, expected_))
                    stop = true;
            }
        };
        std::vector<std::thread> helpers;
        // Counting starts at 1 because the calling thread works too; a thread count of zero or
        // less leaves it working alone.
        for (int t = 1; t < std::max(1, plan_.threads); ++t)
            helpers.emplace_back(work, false);
        work(true);
        for (std::thread& t : helpers)
            t.join();
        out_.cancelled = stop;
        // A cancelled grid may have slots that were never filled, so none of it is recorded and
        // the result has no best point.
        if (out_.cancelled)
            return;
        // Recording in grid order after the join makes the best point, the skipped list and the
        // curve independent of thread timing. The curve takes the best ratio at each fo and leaves
        // out an fo where all failed.
        for (std::size_t i = 0; i < fo_grid_.size(); ++i) {
            std::optional<search_point> at_fo;
            for (std::size_t j = 0; j < fz_grid_.size(); ++j) {
                const search_point& p = points[i * fz_grid_.size() + j];
                record(p);
                if (p.ok() && (!at_fo || *p.jitter_fs < *at_fo->jitter_fs))
                    at_fo = p;
            }
            if (at_fo)
                out_.curve.push_back(*at_fo);
        }
        done_ = where.size();
    }

    // Once cancelled, this answers without evaluating, so a section that has just begun runs out
    // at no cost.
    double jitter_at(double fo, double r) {
        if (out_.cancelled)
            return inf;
        const search_point p = at_(fo, r);
        record(p);
        ++done_;
        // The estimate may fall short, so it is raised to keep the reported progress from passing
        // its end.
        expected_ = std::max(expected_, done_);
        if (progress_ && !progress_(done_, expected_))
            out_.cancelled = true;
        return p.ok() ? *p.jitter_fs : inf;
    }

    // Golden-section search of f over ln x in [lo, hi] down to the step.
    template <class F> void golden_section(double lo, double hi, F f) {
        double a = std::log(lo), b = std::log(hi);
        double c = b - golden * (b - a), d = a + golden * (b - a);
        double fc = f(std::exp(c)), fd = f(std::exp(d));
        while (b - a > plan_.rel_step && !out_.cancelled) {
            // The minimum is taken to lie on the side of the lower inner point. On [0, 1] the
            // points are 0.382 and 0.618; if the first is lower, b becomes 0.618, d takes 0.382
            // with its known value, and only c = 0.236 is evaluated. The assignments must run in
            // this order, as each reads the value the next overwrites.
            if (fc < fd) {
                b = d, d = c, fd = fc;
                c = b - golden * (b - a);
                fc = f(std::exp(c));
            } else {
                a = c, c = d, fc = fd;
                d = a + golden * (b - a);
                fd = f(std::exp(d));
            }
        }
    }

    // The grid neighbours of the best grid value x, clamped to the grid.
    static std::pair<double, double> neighbours(const std::vector<double>& grid, double x) {
        // Nearest in ln rather than equal, so no exact floating-point match is needed.
        auto it = std::min_element(grid.begin(), grid.end(), [x](double a, double b) {
            return std::abs(std::log(a / x)) < std::abs(std::log(b / x));
        });
        const std::size_t i = static_cast<std::size_t>(it - grid.begin());
        // At an edge the bracket is one-sided: for grid 1, 2, 4 and x = 1 it is 1 to 2.
        return {grid[i == 0 ? 0 : i - 1], grid[std::min(i + 1, grid.size() - 1)]};
    }

    void refine() {
        auto [fo_lo, fo_hi] = neighbours(fo_grid_, out_.best->fo);
        if (!plan_.search_fz) {
            const double r = plan_.fz_fo;
            golden_section(fo_lo, fo_hi, [&](double fo) { return jitter_at(fo, r); });
            return;
        }
        // Both variables: golden sections in fo and in fz/fo in turn, each
        // round's brackets a few times the last round's moves, until neither
        // moves by more than the step.
        auto [r_lo, r_hi] = neighbours(fz_grid_, out_.best->fz_fo);
        for (int round = 0; round < 8 && !out_.cancelled; ++round) {
            // Copied, because the sections below replace the best point while the moves are
            // measured from the old one.
            const search_point before = *out_.best;
            const double r = before.fz_fo;
            golden_section(fo_lo, fo_hi, [&](double fo) { return jitter_at(fo, r); });
            // Read again so that the ratio is searched at the fo just improved.
            const double fo = out_.best->fo;
            golden_section(r_lo, r_hi, [&](double x) { return jitter_at(fo, x); });
            const double fo_move = std::abs(std::log(out_.best->fo / before.fo));
            const double r_move = std::abs(std::log(out_.best->fz_fo / before.fz_fo));
            // The first round never ends the search, so both variables get a second pass with
            // brackets centred on the updated best point.
            if (fo_move <= plan_.rel_step && r_move <= plan_.rel_step && round > 0)
                break;
            // A move of 0.02 gives a bracket of 0.08 either way in ln. The lower limit of four
            // steps keeps it from closing when a variable stood still, and the clamps below hold
            // it within the plan.
            const double w_fo = std::max(4 * fo_move, 4 * plan_.rel_step);
            const double w_r = std::max(4 * r_move, 4 * plan_.rel_step);
            fo_lo = std::max(plan_.fo_from, out_.best->fo * std::exp(-w_fo));
            fo_hi = std::min(plan_.fo_to, out_.best->fo * std::exp(w_fo));
            r_lo = std::max(plan_.fz_from, out_.best->fz_fo * std::exp(-w_r));
            r_hi = std::min(plan_.fz_to, out_.best->fz_fo * std::exp(w_r));
        }
    }

    const point_evaluator& at_;
    const search_plan& plan_;
    const search_progress& progress_;
    std::vector<double> fo_grid_, fz_grid_;
    std::size_t expected_ = 0, done_ = 0;
    search_result out_;
};

} // namespace

// These conditions keep the search's arithmetic defined: positive ends for the logarithms, two
// points for the division by n - 1, and a positive step so that a section can finish.
std::optional<std::string> plan_refusal(const search_plan& p) {
    auto range_ok = [](double a, double b) {
        return std::isfinite(a) && std::isfinite(b) && a > 0.0 && b > a;
    };
    if (!range_ok(p.fo_from, p.fo_to))
        return formatted("the fo range must be positive and increasing (%.4g .. %.4g Hz)",
                         p.fo_from, p.fo_to);
    if (p.fo_points < 2 || (p.search_fz && p.fz_points < 2))
        return formatted("the search needs at least 2 points (%d)", p.fo_points);
    if (p.search_fz && !range_ok(p.fz_from, p.fz_to))
        return formatted("the fz/fo range must be positive and increasing (%.4g .. %.4g)",
                         p.fz_from, p.fz_to);
    // Written as a negated range so that a NaN step is refused too.
    if (!(p.rel_step > 0.0 && p.rel_step < 0.1))
        return formatted("the refinement step must be in (0, 0.1) (%.4g)", p.rel_step);
    return std::nullopt;
}

// With more than one thread in the plan, the evaluator is called concurrently and must allow that;
// the progress callback is called from this thread only.
search_result find_optimum(const point_evaluator& at, const search_plan& plan,
                           const search_progress& progress) {
    return search(at, plan, progress).run();
}

} // namespace loop_engine::parts
