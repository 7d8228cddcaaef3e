// verilator_gate MAKEFILE MODULE LIB: see gate.cpp.
#include "gate.h"

int main(int argc, char** argv) {
    return verilator_gate_main(argc, argv, stdout);
}
