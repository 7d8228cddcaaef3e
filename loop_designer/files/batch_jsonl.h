#pragma once

// Many batch runs in one process: one JSON object a line in, one report a
// line out, in order. A design sweep of thousands of variants then costs one
// program start instead of thousands.
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/batch_run.h"

namespace loop_files {

// The run a line asks for: {"design": PATH, "set": {NAME: TEXT}, "plot":
// KIND, "mask": PATH}, "design" required. Throws std::invalid_argument with
// the reason for a line that is not such an object.
batch_options parse_jsonl_line(const std::string& line);

// Runs every line of in and writes its report to out: the report of a single
// run with "status" (the exit status that run alone would give) and "error"
// (what it wrote for the user, or null) added; a line that cannot run gives
// {"status": 1, "error": why}. Empty lines are skipped. Returns 0 when every
// run gave 0, otherwise 1 when a line could not run, otherwise 2.
int run_jsonl(std::istream& in, std::ostream& out);

// One line's report (without its newline) and its status, run on the
// session's program.
std::string jsonl_report(batch_session& session, const std::string& line, int& status);
// True for a line of blanks alone, which is skipped.
bool jsonl_blank(std::string_view line);
// The lines of a whole input that run_jsonl runs, in order: those it reads
// one by one and does not skip.
std::vector<std::string_view> jsonl_lines(std::string_view input);
// The status of two runs together: could not run, then error raised, then ok.
int worse_status(int a, int b);

} // namespace loop_files
