/*
 * Numbers every combination of altered parameters and parasitic values, and realises a chosen one
 * as a closed loop. The constructor reduces the lists to twelve level sizes, and operator[]
 * decodes a case number into one digit per level, so no table of cases is stored. A case holds
 * only positions in the parasitic lists, so the realising functions must be given the same lists
 * as the plan.
 */
#include "engine/sweep.h"

namespace loop_engine {

namespace {

// The values -0.1 and 0.1 give the factors 1, 0.9 and 1.1, so digit 0 is the nominal value.
std::vector<double> factors_of(const entry_value& list) {
    std::vector<double> out{1.0};
    if (list.is_defined())
        for (double a : list.values())
            out.push_back(1.0 + a);
    return out;
}

// An undefined list must count as one position, since a 0 would make the product of the sizes, and
// with it the whole sweep, empty.
std::size_t positions_of(const entry_value& list) {
    return list.is_defined() ? list.size() : 1;
}

} // namespace

sweep_plan::sweep_plan(const open_loop_values& nominal, const alteration_lists& alterations,
                       const parasitic_lists& parasitics)
    : nominal_(nominal), factors_{factors_of(alterations.K), factors_of(alterations.fp),
                                  factors_of(alterations.fz), factors_of(alterations.Qp)} {
    for (std::size_t i = 0; i < 4; ++i)
        radix_[i] = factors_[i].size();
    const auto lists = parasitics.in_order();
    for (std::size_t i = 0; i < 8; ++i)
        radix_[4 + i] = positions_of(*lists[i]);
    for (std::size_t r : radix_)
        size_ *= r;
}

// i must be below size(); a larger number wraps round, because what is left after the outermost
// level is dropped.
sweep_case sweep_plan::operator[](std::size_t i) const {
    // Mixed-radix digits, the innermost loop (zero 2) varying fastest.
    std::array<std::size_t, 12> digit{};
    // The test precedes the decrement, so the body sees levels 11 down to 0 without the unsigned
    // counter wrapping. With three K factors, two zero 2 values and single positions elsewhere,
    // case 3 gives digit 1 for zero 2 and then digit 1 for K.
    for (std::size_t level = 12; level-- > 0;) {
        digit[level] = i % radix_[level];
        i /= radix_[level];
    }
    sweep_case c;
    c.values.K = nominal_.K * factors_[0][digit[0]];
    c.values.fp = nominal_.fp * factors_[1][digit[1]];
    c.values.fz = nominal_.fz * factors_[2][digit[2]];
    c.values.Qp = nominal_.Qp * factors_[3][digit[3]];
    for (std::size_t p = 0; p < 8; ++p)
        c.indices[p] = digit[4 + p] + 1;
    return c;
}

std::optional<closed_loop> realise_case(const sweep_case& c, double fo,
                                        const parasitic_lists& parasitics, int n, int type,
                                        dialog_sink& sink) {
    auto realised = realise_case_with_parasitics(c, fo, parasitics, n, type, sink);
    if (!realised)
        return std::nullopt;
    return std::move(realised->loop);
}

std::optional<realised_case> realise_case_with_parasitics(const sweep_case& c, double fo,
                                                          const parasitic_lists& parasitics, int n,
                                                          int type, dialog_sink& sink) {
    auto para = form_parasitic_functions(fo, parasitics, c.indices, sink);
    if (!para.equal_length())
        return std::nullopt;
    auto loop = open_to_closed(c.values, n, type, para.para_zeros, para.para_poles, sink);
    if (!loop)
        return std::nullopt;
    // para may be moved only now, after open_to_closed has read its polynomials.
    return realised_case{std::move(para), std::move(*loop)};
}

} // namespace loop_engine
