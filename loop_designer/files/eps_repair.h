#pragma once

#include <string>

namespace loop_files {

// Copies an EPS file line by line into another, mending the line that the
// Windows build's PostScript gets wrong under Wine: from a line starting
// "portraitMode" on, the first line in which a word "MR" follows a word "0"
// loses that "0" (its words then stand one blank apart, led by a blank).
// Returns 0 when done, 1 when the input cannot be opened for reading, 2 when
// the output cannot be opened for writing.
double fix_eps_file_for_wine(const std::string& eps_filename_initial,
                             const std::string& eps_filename_final);

// The mending of one line. flag carries the state from line to line (0 at
// the start of a file).
std::string repair_eps_line(const std::string& line, int& flag);

} // namespace loop_files
