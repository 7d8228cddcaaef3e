#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace loop_engine::parts {

// The fixed reference names of the loop filter's parts:
//   C1            shunt capacitor at the charge pump
//   R2, C2        the series zero branch
//   R3, C3        the passive post-filter section
//   RS1, RS2      the Sallen-Key series resistors (RS1 also the type-1 input)
//   CSF, CSG      Sallen-Key capacitors: mid node to output, second node to ground
//   RF, RG, RB    type-1 gain stage feedback and ground resistors, divider shunt
enum class part_id { C1, R2, C2, R3, C3, RS1, RS2, CSF, CSG, RF, RG, RB };
inline constexpr std::size_t part_count = 12;

std::string_view part_name(part_id id);
bool is_capacitor(part_id id);

// The parts of one realisation, in the fixed order above; absent parts are
// not part of the circuit.
struct part_set {
    std::array<double, part_count> value{};
    std::array<bool, part_count> present{};

    bool has(part_id id) const { return present[static_cast<std::size_t>(id)]; }
    double operator[](part_id id) const { return value[static_cast<std::size_t>(id)]; }
    void set(part_id id, double v) {
        value[static_cast<std::size_t>(id)] = v;
        present[static_cast<std::size_t>(id)] = true;
    }
};

} // namespace loop_engine::parts
