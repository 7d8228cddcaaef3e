// Judges a Verilator run by whether the makefile it was to write exists, so
// that the calling build can stop on failure. The makefile is never read.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::puts("Error: need three arguments!");
        std::puts("  verilator_gate verilator_makefile module_name lib");
        return 1;
    }
    const char* makefile = argv[1];
    const char* module_name = argv[2];
    const char* lib = argv[3];
    if (std::FILE* f = std::fopen(makefile, "r")) {
        std::fclose(f);
        std::printf(
            "\n--- Note: Vortan is OK with Verilator result on module '%s' (lib '%s') ---\n",
            module_name, lib);
        return 0;
    }
    std::printf("\n***** Error: Verilator unsuccessful on module '%s' (lib '%s') *****\n",
                module_name, lib);
    std::puts(
        "***** --> please fix Verilog code of this module to address errors listed above *****");
    return 1;
}
