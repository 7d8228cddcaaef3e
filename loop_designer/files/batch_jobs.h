#pragma once

// batch --jsonl over several processes: each line still gets its report in
// input order, as from one process.
#include <istream>
#include <ostream>

namespace loop_files {

// Runs the lines of in on `jobs` worker processes (lines i, i + jobs, ...
// on worker i) and writes their reports to out in input order; the status
// is run_jsonl's. One job runs in this process.
int run_jsonl_jobs(std::istream& in, std::ostream& out, unsigned jobs);

// Keeps the heap a line needs between lines instead of handing it back to
// the kernel and faulting it in again for the next.
void keep_heap_between_runs();

} // namespace loop_files
