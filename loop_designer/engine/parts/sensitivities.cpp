/*
 * Perturbs every present part up and down by the same relative step, rebuilds the loop's margins
 * for both copies under one unchanged context, and divides the differences by the step in ln x.
 */
#include "engine/parts/sensitivities.h"

#include <cmath>

namespace loop_engine::parts {

margins margins_of_parts(const realisation& r, const parts_context& ctx) {
    return realised_margins(loop_from_parts(r, ctx.gains), r.order, r.type, ctx.para_zeros,
                            ctx.para_poles, ctx.fo);
}

std::vector<sensitivity> part_sensitivities(const realisation& r, const parts_context& ctx) {
    constexpr double h = 1e-4;
    // This is ln((1 + h)/(1 - h)), about 2.0e-4: the true distance between the two trial values in
    // ln x, so a crossover proportional to 1/x yields -1.
    const double dlnx = std::log1p(h) - std::log1p(-h);
    std::vector<sensitivity> out;
    for (std::size_t i = 0; i < part_count; ++i) {
        if (!r.parts.present[i])
            continue;
        const auto id = static_cast<part_id>(i);
        realisation up = r;
        realisation down = r;
        up.parts.set(id, r.parts[id] * (1.0 + h));
        down.parts.set(id, r.parts[id] * (1.0 - h));
        const margins m_up = margins_of_parts(up, ctx);
        const margins m_down = margins_of_parts(down, ctx);
        sensitivity s{std::string(part_name(id)), std::nullopt, std::nullopt};
        // If either trial lacks a crossover, the part keeps its row with both derivatives empty.
        if (m_up.fc && m_down.fc) {
            s.fc = (std::log(*m_up.fc) - std::log(*m_down.fc)) / dlnx;
            s.pm = (*m_up.pm - *m_down.pm) / dlnx;
        }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace loop_engine::parts
