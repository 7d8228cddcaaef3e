// Builds small ngspice raw files in memory for the reader's tests: the
// header lines of a plot and its values as native doubles.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace rawwave_test {

inline std::string plot_header(const std::string& plotname, const std::string& flags, int vars,
                               int points, const std::vector<std::string>& list,
                               const std::string& title = "Title: test circuit\n") {
    std::string s = title + "Date: Tue Dec 15 02:49:16  2026\nPlotname: " + plotname +
                    "\nFlags: " + flags + "\nNo. Variables: " + std::to_string(vars) +
                    "\nNo. Points: " + std::to_string(points) + "      \nVariables:\n";
    for (const auto& l : list)
        s += l + "\n";
    return s + "Binary:\n";
}

inline std::string doubles(const std::vector<double>& v) {
    std::string s(v.size() * sizeof(double), '\0');
    if (!v.empty())
        std::memcpy(s.data(), v.data(), s.size());
    return s;
}

inline std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

} // namespace rawwave_test
