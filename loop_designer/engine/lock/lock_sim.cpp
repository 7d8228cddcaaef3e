#include "engine/lock/lock_sim.h"

#include "engine/lock/modal_filter.h"
#include "engine/parts/format.h"

#include <algorithm>
#include <cmath>

namespace loop_engine::lock {

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double infinity = std::numeric_limits<double>::infinity();
// How often (in periods) the observer is asked whether to go on.
constexpr std::size_t progress_every = 4096;

// The smallest h in (0, hi] with g(h) >= 0, given g(0) < 0 <= g(hi) and g
// increasing through its root, to the last bit of the time in the period
// (scale the period, origin the time the stretch starts at). Newton steps where g gives a slope,
// kept in the bracket and aimed a little past the root, so that the bracket closes from both sides
// instead of creeping up on it; bisection otherwise.
template <class G>
double bracketed_root(G&& g, double hi, double guess, double origin, double scale) {
    double lo = 0.0;
    double h = guess;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double at = std::max(origin + hi, scale);
        const double ulp = std::nextafter(at, infinity) - at;
        if (hi - lo <= 2.0 * ulp)
            break;
        if (!(h > lo && h < hi))
            h = lo + 0.5 * (hi - lo);
        double slope = 0.0;
        const double value = g(h, slope);
        if (value == 0.0)
            return h;
        (value > 0.0 ? hi : lo) = h;
        double next = lo + 0.5 * (hi - lo);
        if (slope > 0.0) {
            const double step = -value / slope;
            const double past = std::abs(step) * 1e-3 + 2.0 * ulp;
            const double aimed = h + step + (step > 0.0 ? past : -past);
            if (aimed > lo && aimed < hi)
                next = aimed;
        }
        h = next;
    }
    return hi;
}

class loop_run {
  public:
    loop_run(const modal_filter& f, const lock_inputs& in, lock_observer& obs)
        : f_(f), in_(in), obs_(obs), T_(1.0 / in.f_ref), Nd_(in.N + in.step_hz / in.f_ref),
          f_free_(in.N * in.f_ref - in.kv * in.v_start), x_(f.at_rest(in.v_start)),
          rails_(std::isfinite(in.v_min) || std::isfinite(in.v_max)) {
        const double polarity = f.integrator_sign();
        up_current_ = polarity * in.icp;
        down_current_ = -polarity * in.icp * (1.0 + in.cp_mismatch);
        summary_.target_hz = Nd_ * in.f_ref;
        summary_.vtune_min = summary_.vtune_max = in.v_start;
    }

    std::optional<lock_summary> run(std::string& why) {
        const std::size_t periods = in_.periods;
        const double band = in_.lock_tol * std::abs(in_.step_hz);
        std::optional<std::size_t> last_off;
        for (std::size_t k = 0; k < periods; ++k) {
            k_ = k;
            if (k > 0)
                reference_edge();
            if (!run_period(why))
                return std::nullopt;
            const period_row row{static_cast<double>(k + 1) * T_, cycles_ * in_.f_ref,
                                 seen(f_.voltage(x_, current())),
                                 two_pi * (static_cast<double>(k + 1) - divider_count())};
            obs_.period(row);
            note_voltage(row.v_end);
            if (std::abs(row.f_avg - summary_.target_hz) > band)
                last_off = k;
            summary_.final_freq_hz = row.f_avg;
            summary_.periods = k + 1;
            cycles_ = 0.0;
            tau_ = 0.0;
            reset_at_ -= T_;
            if ((k + 1) % progress_every == 0 &&
                !obs_.keep_going(static_cast<double>(k + 1) / static_cast<double>(periods))) {
                summary_.cancelled = true;
                summary_.lock_error = "cancelled";
                return summary_;
            }
        }
        if (last_off && *last_off + 1 == periods) {
            summary_.lock_error =
                parts::formatted("not locked within %.6g s (%.0f reference periods)",
                                 static_cast<double>(periods) * T_, static_cast<double>(periods));
        } else {
            summary_.lock_time_s = last_off ? static_cast<double>(*last_off + 1) * T_ : 0.0;
        }
        return summary_;
    }

  private:
    enum class event { period_end, reset, rail };

    double current() const {
        return (up_ ? up_current_ : 0.0) + (down_ ? down_current_ : 0.0) - in_.i_leak;
    }
    double seen(double v) const { return std::clamp(v, in_.v_min, in_.v_max); }
    int region_of(double v) const { return v > in_.v_max ? 1 : v < in_.v_min ? -1 : 0; }
    double rail_of(int region) const { return region > 0 ? in_.v_max : in_.v_min; }
    double divider_count() const { return divider_edges_ + phase_ / Nd_; }

    // VCO cycles over h seconds of the current i from state x (the filter's
    // state after them in next), and the VCO's frequency at the end.
    double cycles(double i, double h, filter_state* next, double* f_end) const {
        double integral;
        if (region_ == 0) {
            integral = f_free_ * h + in_.kv * f_.advance(x_, i, h, next);
            if (f_end)
                *f_end = f_free_ + in_.kv * f_.voltage(*next, i);
        } else {
            const double f = f_free_ + in_.kv * rail_of(region_);
            f_.advance(x_, i, h, next);
            integral = f * h;
            if (f_end)
                *f_end = f;
        }
        return integral;
    }

    bool run_period(std::string& why) {
        for (;;) {
            const double i = current();
            double h_end = T_ - tau_;
            event what = event::period_end;
            if (reset_at_ <= T_ && reset_at_ - tau_ <= h_end) {
                h_end = std::max(0.0, reset_at_ - tau_);
                what = event::reset;
            }
            filter_state next;
            double f_end = 0.0;
            double ahead = cycles(i, h_end, &next, &f_end);
            if (rails_) {
                const int end_region = region_of(f_.voltage(next, i));
                if (end_region != region_) {
                    h_end = rail_crossing(i, h_end, end_region > region_);
                    what = event::rail;
                    ahead = cycles(i, h_end, &next, &f_end);
                }
            }
            if (phase_ + ahead >= Nd_) {
                // The root is the first h whose phase reaches the edge; what
                // lies past it (a few ulps) starts the next divider cycle.
                stretch edge{h_end, ahead, f_end, next};
                divider_root(i, edge);
                phase_ = std::max(0.0, phase_ + edge.cycles - Nd_);
                cycles_ += edge.cycles;
                move_to(edge.state, edge.h);
                if (!check_frequency(edge.f_end, why))
                    return false;
                divider_edge();
                continue;
            }
            phase_ += ahead;
            cycles_ += ahead;
            move_to(next, h_end);
            if (!check_frequency(f_end, why))
                return false;
            if (what == event::period_end)
                return true;
            if (what == event::reset) {
                reset_at_ = infinity;
                set_detector(false, false);
            } else {
                region_ = crossing_to_;
            }
        }
    }
    int crossing_to_ = 0; // the region a rail crossing leads into

    void move_to(const filter_state& next, double h) {
        x_ = next;
        tau_ += h;
    }

    bool check_frequency(double f, std::string& why) const {
        if (f > 0.0)
            return true;
        why = parts::formatted(
            "the VCO's frequency falls to %.6g Hz at t = %.6g s: it cannot run backwards "
            "(give v_min, or a smaller step)",
            f, static_cast<double>(k_) * T_ + tau_);
        return false;
    }

    // h seconds of constant current and what they lead to.
    struct stretch {
        double h, cycles, f_end;
        filter_state state;
    };

    // Narrows edge, the stretch that reaches the divider's edge, to the
    // first instant it does; Newton starts from the present frequency.
    void divider_root(double i, stretch& edge) const {
        const double need = Nd_ - phase_;
        const double f0 = f_free_ + in_.kv * seen(f_.voltage(x_, i));
        stretch trial{};
        auto g = [&](double h, double& slope) {
            trial.h = h;
            trial.cycles = cycles(i, h, &trial.state, &trial.f_end);
            slope = trial.f_end;
            if (trial.cycles >= need)
                edge = trial; // the bracket's upper end: the edge's side
            return trial.cycles - need;
        };
        bracketed_root(g, edge.h, need / f0, tau_, T_);
    }

    // The first time v crosses the rail between the present region and the
    // next one up (or down), within [0, hi].
    double rail_crossing(double i, double hi, bool upward) {
        const double rail =
            upward ? (region_ < 0 ? in_.v_min : in_.v_max) : (region_ > 0 ? in_.v_max : in_.v_min);
        crossing_to_ = region_ + (upward ? 1 : -1);
        const double sign = upward ? 1.0 : -1.0;
        auto g = [&](double h, double& slope) {
            slope = 0.0; // bisection: rail crossings are rare
            return sign * (f_.voltage_after(x_, i, h) - rail);
        };
        return bracketed_root(g, hi, 0.5 * hi, tau_, T_);
    }

    void reference_edge() {
        if (up_) {
            ++summary_.cycle_slips;
            return;
        }
        set_detector(true, down_);
    }

    void divider_edge() {
        divider_edges_ += 1.0;
        if (down_) {
            ++summary_.cycle_slips;
            return;
        }
        set_detector(up_, true);
    }

    void set_detector(bool up, bool down) {
        if (up && down && in_.t_reset <= 0.0)
            up = down = false;
        else if (up && down && !(up_ && down_))
            reset_at_ = tau_ + in_.t_reset;
        const bool changed = up != up_ || down != down_;
        up_ = up;
        down_ = down;
        if (!changed)
            return;
        const double v = f_.voltage(x_, current());
        if (rails_)
            region_ = region_of(v);
        note_voltage(seen(v));
        if (obs_.edges())
            obs_.edge({static_cast<double>(k_) * T_ + tau_, f_free_ + in_.kv * seen(v), seen(v),
                       two_pi * (static_cast<double>(k_) + tau_ / T_ - divider_count())});
    }

    void note_voltage(double v) {
        summary_.vtune_min = std::min(summary_.vtune_min, v);
        summary_.vtune_max = std::max(summary_.vtune_max, v);
    }

    const modal_filter& f_;
    const lock_inputs& in_;
    lock_observer& obs_;
    const double T_, Nd_, f_free_;
    double up_current_ = 0.0, down_current_ = 0.0;
    filter_state x_;
    const bool rails_;
    std::size_t k_ = 0;
    double tau_ = 0.0;   // s since the period's reference edge
    double phase_ = 0.0; // VCO cycles since the last divider edge
    double divider_edges_ = 0.0;
    double cycles_ = 0.0; // VCO cycles in this period so far
    double reset_at_ = infinity;
    bool up_ = false, down_ = false;
    int region_ = 0; // -1 below v_min, 0 between the rails, 1 above v_max
    lock_summary summary_;
};

} // namespace

std::optional<lock_summary> simulate_lock(const state_space& filter, const lock_inputs& in,
                                          lock_observer& observer, std::string& why) {
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (!positive(in.f_ref) || !positive(in.N) || !positive(in.icp) || !positive(in.kv)) {
        why = "the lock simulation needs f_ref, N, Icp and Kv > 0";
        return std::nullopt;
    }
    if (!std::isfinite(in.step_hz) || in.step_hz == 0.0) {
        why = "the lock simulation needs a non-zero step_hz";
        return std::nullopt;
    }
    if (!(in.N + in.step_hz / in.f_ref > 0.0)) {
        why = "the step takes the divide ratio to zero or below";
        return std::nullopt;
    }
    if (!std::isfinite(in.v_start) || !(in.v_start >= in.v_min && in.v_start <= in.v_max) ||
        !(in.v_min < in.v_max)) {
        why = "v_start must lie between v_min and v_max, and v_min below v_max";
        return std::nullopt;
    }
    if (!(in.t_reset >= 0.0 && in.t_reset < 1.0 / in.f_ref)) {
        why = "t_reset must lie in [0, 1/f_ref)";
        return std::nullopt;
    }
    if (!(in.cp_mismatch > -1.0) || !std::isfinite(in.cp_mismatch) || !std::isfinite(in.i_leak)) {
        why = "cp_mismatch must exceed -1, and i_leak must be finite";
        return std::nullopt;
    }
    if (in.periods == 0 || in.periods > max_periods) {
        why = "the lock simulation takes 1 to 1e7 reference periods";
        return std::nullopt;
    }
    if (!(in.lock_tol > 0.0 && in.lock_tol < 1.0)) {
        why = "lock_tol must lie in (0, 1)";
        return std::nullopt;
    }
    const auto modes = modal_filter::create(filter, why);
    if (!modes)
        return std::nullopt;
    return loop_run(*modes, in, observer).run(why);
}

} // namespace loop_engine::lock
