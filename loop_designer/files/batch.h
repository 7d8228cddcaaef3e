#pragma once

// Batch runs: a design file run without a display, for scripted design
// work.
//
//   loop_designer batch DESIGN.mat [--plot pole_zero|transfer|step|noise]
//                                  [--mask FILE] [--print FILE]
//                                  [--set NAME=TEXT ...] [--netlist FILE]
//                                  [--optimise fo|fo,fz]
//   loop_designer batch --jsonl [--jobs N] < runs.jsonl
//
// The design is opened as Open opens it, the mask loaded as Load Mask Data
// loads it, each --set typed into its entry field, the plot kind selected as
// its radio selects it (which runs Apply), or else Apply run, and the plot
// printed as Print prints it (".eps", ".epsc") or exported as Export Plot
// exports it (".pdf", ".svg", ".png"). One JSON object goes to standard
// output: the result fields' texts, the nominal design's numbers, the sweep
// cases drawn, the jitter extremes in femtoseconds of a noise run, and every
// dialog raised, in order; with --optimise the search for the bandwidth of
// least jitter (batch_optimum.h). With --jsonl every line of standard input
// names a run ({"design": PATH, "set": {NAME: TEXT}, "plot": KIND, "mask":
// PATH, "optimise": "fo"}) and gets one report line, in input order, whether
// the lines run in one process or on N (--jobs, default every core).
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "files/batch_run.h"

namespace loop_files {

// Runs the words after "batch" on a headless runtime; the JSON goes to out,
// messages to err, --jsonl's runs come from in. Returns the exit status.
int batch_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err);

} // namespace loop_files
