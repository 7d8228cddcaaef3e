/*
 * Holds the one table of parts inputs and the lookups on it. Each row pairs the texts a user sees
 * with a parser bound, through a member pointer, to the field that receives the value. The table
 * is built on first use and shared by its callers, so its row order and names reach well beyond
 * this code: the Parts window places its fields by position and derives their tags from the names.
 */
#include "window/parts_input_table.h"

#include "window/budget_input_parsers.h"
#include "window/lock_input_parsers.h"
#include "window/search_input_parsers.h"

#include <vector>

namespace loop_window {

namespace {

using in = loop_engine::parts::parts_inputs;
using lock = loop_engine::parts::lock_request;
namespace parts = loop_engine::parts;

// Fields follow the order of parts_input: name, label, tooltip, default text, parser, use. A row
// that leaves out the use gets any_type. Flags combine with |, so icp is 2 | 4 = 6: type 2 only,
// and needed there. For lock_number the last argument is true in just those rows whose default
// text is empty. A new name must not repeat another, since find_parts_input returns the first
// match, nor be one like "loop" or "sweep", whose tag "parts_loop" or "parts_sweep" the window
// already uses for a text.
std::vector<parts_input> make_table() {
    // clang-format off
    return {
        {"icp", "Icp (A)", "Charge-pump current in A", "",
         positive_or_empty(&in::icp, "A"), type2_only | needed},
        {"kd", "Kd (V/rad)", "Phase detector gain in V/rad", "",
         positive_or_empty(&in::kd, "V/rad"), type1_only | needed},
        {"kv", "Kv (Hz/V)", "VCO gain in Hz/V", "",
         positive_or_empty(&in::kv, "Hz/V"), needed},
        {"topology", "Topology", "Third order: active, passive or ladder", "active",
         one_of(&in::topo, parts::topology_names())},
        {"free", "Free choice", "NAME=VALUE, such as C3=1e-9; empty: the defaults", "",
         free_choices(&in::free)},
        {"r_series", "R series", "E12, E24, E96 or none", "E96",
         one_of(&in::r_series, parts::series_names())},
        {"c_series", "C series", "E12, E24, E96 or none", "E12",
         one_of(&in::c_series, parts::series_names())},
        {"band_f1", "Band f1 (Hz)", "Jitter band start in Hz; empty: the noise plot's", "",
         positive_or_empty(&in::band_f1, "Hz"), reapplies},
        {"band_f2", "Band f2 (Hz)", "Jitter band end in Hz; empty: the noise plot's", "",
         positive_or_empty(&in::band_f2, "Hz"), reapplies},
        {"lock_tol", "Lock tolerance", "Lock time tolerance relative to the step", "1e-3",
         fraction(&in::lock_tol), reapplies},
        {"step_hz", "Step (Hz)", "Lock simulation: output frequency step in Hz; empty: none", "",
         lock_number(&lock::step_hz, "Hz", lock_bound::non_zero, true), type2_only},
        {"v_start", "V start (V)", "Tuning voltage before the step in V", "1",
         lock_number(&lock::v_start, "V", lock_bound::any, false), type2_only},
        {"t_reset", "t reset (s)", "Phase detector reset delay in s", "0",
         lock_number(&lock::t_reset, "s", lock_bound::non_negative, false), type2_only},
        {"cp_mismatch", "CP mismatch", "DOWN current is Icp (1 + mismatch)", "0",
         lock_number(&lock::cp_mismatch, "", lock_bound::above_minus_one, false), type2_only},
        {"v_min", "V min (V)", "VCO rail: lowest tuning voltage in V; empty: none", "",
         lock_number(&lock::v_min, "V", lock_bound::any, true), type2_only},
        {"v_max", "V max (V)", "VCO rail: highest tuning voltage in V; empty: none", "",
         lock_number(&lock::v_max, "V", lock_bound::any, true), type2_only},
        {"sim_time", "Sim time (s)", "Simulated time in s; empty: 200/fc", "",
         lock_number(&lock::sim_time, "s", lock_bound::positive, true), type2_only},
        // The noise budget's inputs: every case's budget changes with them.
        {"temp_k", "T (K)", "Temperature of the filter's resistors in K", "300",
         budget_positive(&budget_fields::temp_k, "K"), reapplies},
        {"opamp_en", "Op-amp en (V/\u221aHz)", "Each op-amp's voltage noise, in series with its + input", "0",
         budget_non_negative(&budget_fields::opamp_en, "V/sqrt(Hz)"), reapplies},
        {"opamp_in", "Op-amp in (A/\u221aHz)", "Each op-amp's current noise into each input", "0",
         budget_non_negative(&budget_fields::opamp_in, "A/sqrt(Hz)"), reapplies},
        {"ref_noise", "Reference (dBc/Hz)", "Reference oscillator: level [corner Hz [slope dB/dec]]; empty: none", "",
         budget_level(&budget_fields::ref_noise), reapplies},
        {"pll_fom", "PLL FOM (dBc/Hz)", "Synthesizer figure of merit [flicker figure]; empty: none", "",
         budget_figure_of_merit(&budget_fields::pll_fom), reapplies},
        {"vco_table", "VCO table file", "Measured VCO: rows of offset (Hz), level (dBc/Hz); empty: none", "",
         budget_table_file(&budget_fields::vco_table), reapplies},
        {"i_leak", "Leakage (A)", "Charge-pump leakage in A: reference spurs; empty: none", "",
         non_negative_or_empty(&in::i_leak, "A"), type2_only},
        {"opt_from", "Optimum from (Hz)", "Lowest fo the optimum search tries; empty: fo/10", "",
         positive_or_empty(&in::opt_from, "Hz")},
        {"opt_to", "Optimum to (Hz)", "Highest fo the optimum search tries; empty: 10 fo", "",
         positive_or_empty(&in::opt_to, "Hz")},
        {"opt_points", "Optimum points", "Points of the search's fo grid", "41",
         count_between(&in::opt_points, 2, 10000)},
        {"opt_fz", "Optimise fz/fo", "on: the search varies fz/fo too (type 2)", "off",
         on_off(&in::opt_fz), type2_only},
    };
    // clang-format on
}

} // namespace

std::span<const parts_input> parts_input_table() {
    // Built once, at the first call, and not changed afterwards, so the spans and row pointers
    // handed out stay valid until the program ends. Making it a plain local would leave them
    // dangling.
    static const std::vector<parts_input> table = make_table();
    return table;
}

// Compares exactly, case included: "icp" is found, "Icp" is not. The pointer refers to the shared
// table, so the caller does not own it, and has to test it for nullptr first.
const parts_input* find_parts_input(std::string_view name) {
    for (const parts_input& input : parts_input_table())
        if (input.name == name)
            return &input;
    return nullptr;
}

// Tests the flag of the opposite type, so rows without a type flag are used by both. With icp's
// use of 6, type 1 tests 6 & 2 = 2 and the input is off; type 2 tests 6 & 1 = 0 and it is on. A
// type other than 1 is treated as 2.
bool used_by_type(const parts_input& input, int type) {
    return !(input.use & (type == 1 ? type2_only : type1_only));
}

} // namespace loop_window
