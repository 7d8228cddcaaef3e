#pragma once

// verilator_gate's work, apart from its main so that a fuzz target can run
// it: argv as main gets it, the verdict written to out. Returns the exit
// status.
#include <cstdio>

int verilator_gate_main(int argc, const char* const* argv, std::FILE* out);
