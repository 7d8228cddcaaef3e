#pragma once

// How the Parts window writes values: engineering notation with the unit
// ("4.7 nF", "1.2 kΩ"), and the parts list as the clipboard and the CSV
// file take it.
#include <optional>
#include <string>
#include <vector>

#include "engine/parts/parts.h"

namespace loop_window {

// v with an SI prefix from femto to giga and four significant digits at
// most, trailing zeros dropped: "4.7 nF", "1.2 kΩ", "10 Ω", "-45.6 Hz".
// Zero is "0 unit"; a value that is not finite is "-".
std::string engineering(double v, const std::string& unit);
std::string engineering(const std::optional<double>& v, const std::string& unit);

// The unit of a part: "F" for a capacitor, "Ω" for a resistor.
std::string part_unit(const loop_engine::parts::part_value& p);

// One line of the parts table as the window shows it.
struct parts_row {
    std::string reference;
    std::string exact;
    std::string rounded;
    std::string series;
};
std::vector<parts_row> parts_rows(const std::vector<loop_engine::parts::part_value>& parts);

// The parts list for the clipboard: a heading line, then one line a part,
// columns separated by tabs (reference, exact, rounded, series).
std::string parts_list_text(const std::vector<loop_engine::parts::part_value>& parts);

// The parts list as CSV: values in plain numbers (Ω or F, 17 significant
// digits, so a spreadsheet reads them back exactly) with the unit in its own
// column.
std::string parts_csv(const std::vector<loop_engine::parts::part_value>& parts);

} // namespace loop_window
