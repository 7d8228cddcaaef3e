// verilator_gate on any command line: makefile paths in the sandbox (a
// makefile, a folder, a FIFO, missing ones), module and library names of any
// bytes and length. It must end with status 0 and the note, or status 1 and
// the usage or the error lines, and never wait on a FIFO.
#include <cstring>
#include <string>

#include "cli_sandbox.h"
#include "gate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_cli::enter_sandbox({{"Vtop.mk", "all:\n"}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = fuzz_cli::words(data, size, false);
    std::vector<const char*> argv{"verilator_gate"};
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    int status = verilator_gate_main(static_cast<int>(argv.size()), argv.data(), out);
    std::fclose(out);
    std::string text(buffer, length);
    std::free(buffer);
    const char* expected = status == 0        ? "\n--- Note: "
                           : argv.size() == 4 ? "\n***** Error: "
                                              : "Error: need";
    if ((status != 0 && status != 1) || text.compare(0, std::strlen(expected), expected) != 0)
        std::abort();
    return 0;
}
