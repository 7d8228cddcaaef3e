/*
 * Turns the text of a measured noise table into checked rows. read_vco_table loads a file of
 * limited size and hands its text to parse_vco_table, which strips comments, splits a line into
 * two words, converts them and compares the offset with the row stored before. The first line that
 * breaks a rule ends the parse with a refusal, so a partial table is not returned. The row count
 * is checked last, once the text is used up.
 */
#include "files/vco_table_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace loop_files {

namespace parts = loop_engine::parts;

namespace {

using refused = parts::checked<vco_table>;
constexpr std::streamoff max_file_bytes = 1 << 20;

// Counting '\r' as blank lets files with CRLF line ends through, since the file is opened in
// binary mode and getline leaves that character in place.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A whole word as a finite number.
bool to_number(const std::string& word, double& out) {
    // strtod on an empty word stops at its terminator at once, which the end test below would take
    // for the number 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    // "12k" fails because end stops at 'k'; "nan", "inf" and an overflowing "1e999" convert but
    // are not finite.
    return *end == '\0' && std::isfinite(out);
}

std::string at_line(int line, const std::string& why) {
    return "line " + std::to_string(line) + ": " + why;
}

} // namespace

parts::checked<vco_table> parse_vco_table(const std::string& text) {
    vco_table table;
    std::istringstream in(text);
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string content = trimmed(raw.substr(0, raw.find('#')));
        if (content.empty())
            continue;
        // Blanks or one comma between the two numbers.
        std::string spaced = content;
        const auto comma = spaced.find(',');
        if (comma != std::string::npos) {
            if (spaced.find(',', comma + 1) != std::string::npos)
                return refused::refused(at_line(line, "more than one comma"));
            // "1000, -80" splits into two words, while "1,000 -80" gives three and is refused.
            spaced[comma] = ' ';
        }
        std::istringstream words(spaced);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.size() != 2)
            return refused::refused(
                at_line(line, "expected two numbers (offset Hz, level dBc/Hz), found " +
                                  std::to_string(w.size()) + " fields"));
        parts::vco_point p;
        if (!to_number(w[0], p.offset))
            return refused::refused(at_line(line, "offset '" + w[0] + "' is not a number"));
        if (!to_number(w[1], p.level))
            return refused::refused(at_line(line, "level '" + w[1] + "' is not a number"));
        if (!(p.offset > 0.0))
            return refused::refused(at_line(line, "offset " + w[0] + " Hz is not positive"));
        // Equal offsets are refused too: 100 after 100 fails, 101 passes.
        if (!table.empty() && !(p.offset > table.back().offset))
            return refused::refused(
                at_line(line, "offset " + w[0] + " Hz does not increase on the row before"));
        table.push_back(p);
    }
    if (table.size() < 2)
        return refused::refused("needs at least 2 rows, found " + std::to_string(table.size()));
    return table;
}

parts::checked<vco_table> read_vco_table(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return refused::refused(std::strerror(errno));
    // A measured table is a few hundred rows; anything far larger is not
    // one, and is not worth holding in memory to say so.
    file.seekg(0, std::ios::end);
    if (file.tellg() > max_file_bytes)
        return refused::refused("larger than 1 MiB, not a table");
    file.seekg(0);
    std::ostringstream text;
    text << file.rdbuf();
    return parse_vco_table(text.str());
}

} // namespace loop_files
