#include "files/eps_repair.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

namespace loop_files {

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        std::size_t b = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > b)
            words.emplace_back(line, b, i - b);
    }
    return words;
}

} // namespace

std::string repair_eps_line(const std::string& line, int& flag) {
    if (line.compare(0, 12, "portraitMode") != 0 && flag != 1)
        return line;
    flag = 1;
    std::vector<std::string> words = words_of(line);
    std::size_t count = 0; // the position of "MR", counted from 1
    for (std::size_t k = 1; k < words.size(); ++k)
        if (words[k] == "MR" && words[k - 1] == "0") {
            flag = 2;
            count = k + 1;
            break;
        }
    if (flag != 2 || count < 3)
        return line;
    // The kept words, each led by a "$", and then every "$" made a blank: a
    // "$" inside a word turns into a blank as well.
    std::string rebuilt;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (k + 2 != count)
            rebuilt += "$" + words[k];
    std::replace(rebuilt.begin(), rebuilt.end(), '$', ' ');
    return rebuilt;
}

double fix_eps_file_for_wine(const std::string& eps_filename_initial,
                             const std::string& eps_filename_final) {
    std::ifstream in(eps_filename_initial, std::ios::binary);
    if (!in)
        return 1;
    std::ofstream out(eps_filename_final, std::ios::binary | std::ios::trunc);
    if (!out)
        return 2;
    int flag = 0;
    std::string line;
    while (std::getline(in, line))
        out << repair_eps_line(line, flag) << '\n';
    // A write that failed part way (a full disk) is no repaired file either.
    out.close();
    return out ? 0 : 2;
}

} // namespace loop_files
