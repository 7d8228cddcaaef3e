// loop_designer batch on any command line: words of any bytes and length
// (NUL bytes and bytes that are not UTF-8 among them), naming files of a
// sandbox that holds a design, a mask, folders and FIFOs under names a
// design, a mask and a print file would have. Every run must end with
// status 0 or 2 and one JSON object on standard output (or the usage text
// for --help), or with status 1, a message and nothing on standard output,
// and never wait on a FIFO.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli_sandbox.h"
#include "files/batch.h"

namespace {

const std::set<std::string> fixtures = {"design.mat", "mask.dat", "folder",    "fifo",
                                        "folder.mat", "fifo.mat", "fifo.dat",  "folder.eps",
                                        "fifo.eps",   "fifo.png", "folder.pdf"};

// Puts the sandbox back as it was: a print may have replaced a FIFO or
// written a file under a new name.
void reset_sandbox() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(".", ec))
        if (!fixtures.count(e.path().filename().string()))
            std::filesystem::remove_all(e.path(), ec);
    for (const char* d : {"folder.mat", "folder.eps", "folder.pdf"})
        ::mkdir(d, 0755);
    for (const char* f : {"fifo.mat", "fifo.dat", "fifo.eps", "fifo.png"}) {
        struct stat st {};
        if (::lstat(f, &st) == 0 && !S_ISFIFO(st.st_mode))
            std::filesystem::remove_all(f, ec);
        ::mkfifo(f, 0600);
    }
}

} // namespace

// fontconfig keeps a few hundred bytes of its own for the life of the
// process (once, not per run; cairo's text drawing asks it for the fonts),
// which the leak check at exit would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("VORTANSHAREDHOME", VORTAN_SHARED_HOME, 1);
    std::string design = fuzz_cli::file_text(VORTAN_EXAMPLES "/noise_design.mat");
    std::string mask = fuzz_cli::file_text(VORTAN_EXAMPLES "/noise_mask.dat");
    fuzz_cli::enter_sandbox({{"design.mat", design}, {"mask.dat", mask}});
    reset_sandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = fuzz_cli::words(data, size, true);
    std::istringstream no_input; // --jsonl's lines have a target of their own
    std::ostringstream out, err;
    int status = loop_files::batch_main(words, no_input, out, err);
    reset_sandbox();
    if (status == loop_files::batch_cannot_run) {
        if (!out.str().empty() || err.str().empty())
            std::abort();
        return 0;
    }
    if (status != loop_files::batch_ok && status != loop_files::batch_error_raised)
        std::abort();
    // --help and -h give the usage text.
    if (status == loop_files::batch_ok && out.str().rfind("Runs a design", 0) == 0)
        return 0;
    if (!nlohmann::json::parse(out.str()).is_object())
        std::abort();
    return 0;
}
