#pragma once

// Batch runs: a design file run without a display, for scripted design
// work.
//
//   loop_designer batch DESIGN.mat [--plot pole_zero|transfer|step|noise]
//                                  [--mask FILE] [--print FILE]
//
// The design is opened as Open opens it, the mask loaded as Load Mask Data
// loads it, the plot kind selected as its radio selects it (which runs
// Apply), or else Apply run, and the plot printed as Print prints it (".eps",
// ".epsc") or exported as Export Plot exports it (".pdf", ".svg", ".png").
// One JSON object goes to standard output: the result fields' texts, the
// nominal design's numbers, the sweep cases drawn, the jitter extremes in
// femtoseconds of a noise run, and every dialog raised, in order.
#include <ostream>
#include <string>
#include <vector>

namespace loop_files {

// Exit statuses of a batch run.
inline constexpr int batch_ok = 0;           // no error was raised
inline constexpr int batch_cannot_run = 1;   // a file or an option could not be used
inline constexpr int batch_error_raised = 2; // the design raised an error dialog

// Runs the words after "batch" on a headless runtime; the JSON goes to out,
// messages to err. Returns the exit status.
int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace loop_files
