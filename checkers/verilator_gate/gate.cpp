// Judges a Verilator run by whether the makefile it was to write exists, so
// that the calling build can stop on failure. The makefile is never read.
#include "gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A makefile is a regular file that can be opened for reading. A folder or
// a FIFO in its place is no makefile (and opening a FIFO could wait for
// ever); why says so.
bool makefile_exists(const char* path, const char** why) {
    *why = nullptr;
    struct stat st {};
    if (::stat(path, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? "is a folder, not a makefile"
                                   : "is not a regular file (a FIFO, a device or a socket)";
        return false;
    }
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

int verilator_gate_main(int argc, const char* const* argv, std::FILE* out) {
    if (argc != 4) {
        std::fputs("Error: need three arguments!\n", out);
        std::fputs("  verilator_gate verilator_makefile module_name lib\n", out);
        return 1;
    }
    const char* makefile = argv[1];
    const char* module_name = argv[2];
    const char* lib = argv[3];
    const char* why;
    if (makefile_exists(makefile, &why)) {
        std::fprintf(
            out, "\n--- Note: Vortan is OK with Verilator result on module '%s' (lib '%s') ---\n",
            module_name, lib);
        return 0;
    }
    std::fprintf(out, "\n***** Error: Verilator unsuccessful on module '%s' (lib '%s') *****\n",
                 module_name, lib);
    if (why)
        std::fprintf(out, "***** --> '%s' %s *****\n", makefile, why);
    std::fputs(
        "***** --> please fix Verilog code of this module to address errors listed above *****\n",
        out);
    return 1;
}
