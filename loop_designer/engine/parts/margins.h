#pragma once

#include "engine/loop_model.h"

#include <optional>
#include <vector>

namespace loop_engine::parts {

// The frequencies (Hz, increasing) where ln|num(j 2 pi f)/den(j 2 pi f)|
// crosses level: a grid of 200 points per decade over fo/100 .. 100*fo,
// widened by decades (at most 40 each way) until the low end lies above the
// level and, for a strictly proper ratio, the high end below it; every sign
// change refined by a bracketing root finder in log10 f.
std::vector<double> level_crossings(const polynomial& num, const polynomial& den, double level,
                                    double fo);

// One unity-gain crossing of the open loop and its phase margin in degrees
// (180 + the phase there; negative where the closed loop is unstable).
struct crossing {
    double f = 0.0;
    double pm = 0.0;
};

// What to show for fc and the phase margin when there is no crossing.
inline constexpr const char* no_crossover_text = "no crossover";

// Crossover and phase margin of an open loop. fc is the highest crossing
// (the unity-gain bandwidth) and pm its margin; pm_min is the least margin of
// all crossings. All empty ("no crossover") when |G| never reaches 1, which
// only parasitic zeros in excess of the parasitic poles can cause.
struct margins {
    std::vector<crossing> crossings;
    std::optional<double> fc;
    std::optional<double> pm;
    std::optional<double> pm_min;
};

// G(s) = num/den with den ending in `type` zeros (the integrators). The phase
// is unwrapped exactly from f -> 0: each root's angle is continuous in f.
margins open_loop_margins(const polynomial& num, const polynomial& den, int type, double fo);

// The realised open loop of a design or sweep case: the loop model's table
// times the parasitic polynomials (equal length, as the sweep forms them).
margins realised_margins(const open_loop_values& v, int n, int type, const polynomial& para_zeros,
                         const polynomial& para_poles, double fo);

// The phase (rad) of num/den at f, unwrapped as open_loop_margins does.
double unwrapped_phase(const polynomial& num, const polynomial& den, int type, double f);

// The closed loop's -3 dB frequency: the highest f where |H(j 2 pi f)|^2 =
// 1/2. Empty when |H| never falls that low (possible only with parasitic
// zeros).
std::optional<double> f3db(const closed_loop& loop, double fo);

} // namespace loop_engine::parts
