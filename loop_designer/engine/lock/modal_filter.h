#pragma once

// The loop filter in its own modes, advanced exactly over a stretch of
// constant pump current. With A = V diag(lambda) V^-1 and z = V^-1 x, each
// mode obeys z' = lambda z + b i, so after h seconds
//   z(h) = e^(lambda h) z + h phi1(lambda h) b i
// and the voltage's integral, which the VCO turns into phase, is
//   int_0^h v = sum Re(c (h phi1 z + h^2 phi2 b i)) + D i h,
// with phi1(x) = (e^x - 1)/x and phi2(x) = (e^x - 1 - x)/x^2. A conjugate
// pair of modes is kept once and counted twice, so the cost per step is one
// complex exponential per pair and one real one per real pole.
#include "engine/circuit/state_space.h"

#include <array>
#include <complex>
#include <cstddef>
#include <optional>
#include <string>

namespace loop_engine::lock {

using cplx = std::complex<double>;

// The largest filter the simulator takes: far above any loop filter built.
inline constexpr std::size_t max_modes = 8;

struct filter_state {
    std::array<cplx, max_modes> z{};
};

// phi1 and phi2 of h times one mode's pole.
struct mode_step {
    cplx e, phi1, phi2;
};

class modal_filter {
  public:
    // The modes of s, or why there are none: a filter that does not
    // integrate the pump's current (no pole at 0, or more than one), one
    // with repeated poles (no modes to split it into), or one too large.
    static std::optional<modal_filter> create(const state_space& s, std::string& why);

    // The steady state with no pump current and v = v_start: the integrator
    // charged, every other mode at rest.
    filter_state at_rest(double v_start) const;

    // Z(s) = Re-combined sum c b/(s - lambda) + D near s = 0 is k/s: the
    // sign of k tells whether current into the pump node raises v (passive
    // filters) or lowers it (an inverting integrator).
    double integrator_sign() const { return integrator_gain_ > 0.0 ? 1.0 : -1.0; }

    double voltage(const filter_state& x, double i) const;
    // v after h seconds of current i, without changing x.
    double voltage_after(const filter_state& x, double i, double h) const;
    // The integral of v over h seconds of current i (V s), and the state
    // after them when next is given.
    double advance(const filter_state& x, double i, double h, filter_state* next) const;

    std::size_t modes() const { return count_; }

  private:
    std::size_t count_ = 0;
    std::array<cplx, max_modes> lambda_{};
    std::array<cplx, max_modes> b_{};
    std::array<cplx, max_modes> c_{}; // already doubled for a kept pair
    double D_ = 0.0;
    double integrator_gain_ = 0.0;
    std::size_t integrator_ = 0;
};

mode_step step_of(cplx lambda_h);

} // namespace loop_engine::lock
