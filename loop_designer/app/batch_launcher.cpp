// loop_designer's front door. A batch run is served here, in a process that
// never loads the window toolkit: its libraries cost more start-up time than
// the whole run. Anything else is the windowed program, loop_designer_gui
// beside this file, which takes this process's place (same process id, same
// arguments).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "files/batch.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "batch") {
        // Nothing here writes through C's stdio, so the streams may keep
        // buffers of their own: --jsonl reads and writes a line at a time,
        // which through stdio costs a call per character.
        std::ios::sync_with_stdio(false);
        return loop_files::batch_main({argv + 2, argv + argc}, std::cin, std::cout, std::cerr);
    }
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string gui =
        (ec ? std::filesystem::path(argv[0]) : self).replace_filename("loop_designer_gui").string();
    execv(gui.c_str(), argv);
    std::cerr << "loop_designer: cannot start " << gui << ": " << std::strerror(errno) << "\n";
    return 1;
}
