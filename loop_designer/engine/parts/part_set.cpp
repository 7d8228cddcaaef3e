/*
 * Gives a part's printed name and its kind; the names are looked up by enum value, so the table
 * must keep the order of part_id.
 */
#include "engine/parts/part_set.h"

namespace loop_engine::parts {

std::string_view part_name(part_id id) {
    static constexpr std::string_view names[part_count] = {"C1",  "R2",  "C2",  "R3", "C3", "RS1",
                                                           "RS2", "CSF", "CSG", "RF", "RG", "RB"};
    return names[static_cast<std::size_t>(id)];
}

bool is_capacitor(part_id id) {
    switch (id) {
    case part_id::C1:
    case part_id::C2:
    case part_id::C3:
    case part_id::CSF:
    case part_id::CSG:
        return true;
    default:
        return false;
    }
}

} // namespace loop_engine::parts
