#pragma once

#include "engine/loop_model.h"
#include "engine/parasitics.h"

#include <array>
#include <optional>
#include <vector>

namespace loop_engine {

// The relative alterations of K, fp, fz and Qp as typed (0.1 = +10 %).
struct alteration_lists {
    entry_value K = entry_value::undefined();
    entry_value fp = entry_value::undefined();
    entry_value fz = entry_value::undefined();
    entry_value Qp = entry_value::undefined();
};

// One combination of the sweep: the altered parameters and the 1-based
// position in each parasitic list.
struct sweep_case {
    open_loop_values values;
    parasitic_indices indices{1, 1, 1, 1, 1, 1, 1, 1};
};

// Every combination of alteration and parasitic values, in the order of
// twelve nested loops, outermost first: alterations of K, fp, fz, Qp, then
// the parasitic lists pole 1, Q 1, pole 2, Q 2, pole 3, pole 4, zero 1,
// zero 2. An alteration list is tried as 0 followed by its values (the
// nominal design first; undefined gives just 0); an undefined parasitic list
// has one position. Cases are computed on demand from their number.
class sweep_plan {
  public:
    sweep_plan(const open_loop_values& nominal, const alteration_lists& alterations,
               const parasitic_lists& parasitics);

    std::size_t size() const { return size_; }
    sweep_case operator[](std::size_t i) const;

    // The factors 1 + a tried for K, fp, fz and Qp (for tests and display).
    const std::array<std::vector<double>, 4>& alteration_factors() const { return factors_; }

  private:
    open_loop_values nominal_;
    std::array<std::vector<double>, 4> factors_;
    std::array<std::size_t, 12> radix_{};
    std::size_t size_ = 1;
};

// The realised closed loop of one case: the case's parasitic polynomials
// (their dialogs shown) and open_to_closed with the altered parameters.
// Empty when the loop cannot be formed; the caller ends the Apply run there.
// That happens when a parasitic check failed and left the two polynomials of
// unequal length (the check's dialog is already shown; going on would leave
// the user a plot with a silent gap), or for an impossible order or type.
std::optional<closed_loop> realise_case(const sweep_case& c, double fo,
                                        const parasitic_lists& parasitics, int n, int type,
                                        dialog_sink& sink);

// The same, with the case's parasitic polynomials, for read-outs that need
// the open loop beside the closed one.
struct realised_case {
    parasitic_functions para;
    closed_loop loop;
};
std::optional<realised_case> realise_case_with_parasitics(const sweep_case& c, double fo,
                                                          const parasitic_lists& parasitics, int n,
                                                          int type, dialog_sink& sink);

} // namespace loop_engine
