/*
 * Formats part values for people and for other programs. parts_rows builds the window's rows with
 * engineering, and parts_list_text reuses those rows, so the clipboard carries the same rounded
 * texts as the table. parts_csv bypasses them and writes unscaled numbers.
 */
#include "window/parts_texts.h"

#include <cmath>
#include <cstdio>

namespace loop_window {

namespace parts = loop_engine::parts;

namespace {

// Four significant digits with trailing zeros dropped.
std::string digits(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", v);
    return buffer;
}

// Seventeen significant digits are enough for any double to be read back unchanged.
std::string plain_number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

} // namespace

std::string engineering(double v, const std::string& unit) {
    if (!std::isfinite(v))
        return "-";
    if (v == 0)
        return "0 " + unit;
    static const char* const prefixes[] = {"f", "p", "n", "\u00b5", "m", "", "k", "M", "G"};
    // step counts powers of a thousand: 4.7e-9 has a logarithm of about -8.33, a third of that is
    // -2.78, and floor gives -3, hence 4.7 with "n".
    int step = static_cast<int>(std::floor(std::log10(std::fabs(v)) / 3));
    // The limits match the prefix table, where step + 5 runs from 0 for "f" to 8 for "G". Values
    // beyond it keep the end prefix, so 2e12 gives "2000 G".
    step = std::max(-5, std::min(3, step));
    double mantissa = v / std::pow(10.0, 3 * step);
    // 999.96 rounds up to "1000": show it as 1 of the next prefix instead.
    if (std::fabs(std::stod(digits(mantissa))) >= 1000 && step < 3) {
        ++step;
        mantissa = v / std::pow(10.0, 3 * step);
    }
    return digits(mantissa) + " " + prefixes[step + 5] + unit;
}

std::string engineering(const std::optional<double>& v, const std::string& unit) {
    return v ? engineering(*v, unit) : "-";
}

std::string part_unit(const parts::part_value& p) {
    return p.capacitor ? "F" : "\u03a9";
}

std::vector<parts_row> parts_rows(const std::vector<parts::part_value>& list) {
    std::vector<parts_row> rows;
    for (const parts::part_value& p : list)
        rows.push_back({p.name, engineering(p.exact, part_unit(p)),
                        engineering(p.rounded, part_unit(p)),
                        std::string(parts::series_name(p.series))});
    return rows;
}

std::string parts_list_text(const std::vector<parts::part_value>& list) {
    std::string out = "Reference\tExact\tRounded\tSeries\n";
    for (const parts_row& r : parts_rows(list))
        out += r.reference + "\t" + r.exact + "\t" + r.rounded + "\t" + r.series + "\n";
    return out;
}

// The unit is spelled "Ohm" here, unlike the "Ω" of part_unit, which keeps that column plain
// ASCII.
std::string parts_csv(const std::vector<parts::part_value>& list) {
    std::string out = "reference,exact,rounded,unit,series\n";
    for (const parts::part_value& p : list)
        out += p.name + "," + plain_number(p.exact) + "," + plain_number(p.rounded) + "," +
               (p.capacitor ? "F" : "Ohm") + "," + std::string(parts::series_name(p.series)) + "\n";
    return out;
}

} // namespace loop_window
