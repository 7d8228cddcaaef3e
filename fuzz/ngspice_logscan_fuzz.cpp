// ngspice_logscan on any log and any command line. The first byte chooses:
// even, the rest is the log's content, which must give no output or the two
// banners around pieces that each begin "Error" (exit status 0); odd, the
// rest is the command line, naming files of the sandbox (a log, a folder, a
// FIFO), which must end with status 0 or 1 and never wait.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cli_sandbox.h"
#include "logscan.h"

namespace {

const std::string head = "\n******************** ERROR ENCOUNTERED WITH NGSPICE RUN "
                         "**********************\n\n--> Error lines from 'simrun.log' file:\n";
const std::string tail = "\n************************* VIEW LOG FILE FOR MORE DETAILS "
                         "**************************\n\n------------------------------ Error:  "
                         "ngspice command failed! --------------------------------\n";
int log_fd = -1;

// Runs the checker; its output in text.
int scan(int argc, const char* const* argv, std::string& text) {
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    int status = ngspice_logscan_main(argc, argv, out);
    std::fclose(out);
    text.assign(buffer, length);
    std::free(buffer);
    return status;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_cli::enter_sandbox({{"simrun.log", "Error: a\nrun simulation(s) aborted\n"}});
    log_fd = memfd_create("simrun.log", 0);
    return log_fd < 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string text;
    if (data[0] % 2 == 0) {
        if (ftruncate(log_fd, 0) != 0 ||
            pwrite(log_fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
            std::abort();
        std::string path = "/proc/self/fd/" + std::to_string(log_fd);
        const char* argv[] = {"ngspice_logscan", path.c_str()};
        if (scan(2, argv, text) != 0)
            std::abort();
        if (text.empty())
            return 0;
        // The banners around nothing but whole error pieces of the log.
        if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
            text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
            std::abort();
        std::string middle = text.substr(head.size(), text.size() - head.size() - tail.size());
        if (middle.size() > size - 1 || (!middle.empty() && middle.compare(0, 5, "Error") != 0))
            std::abort();
        return 0;
    }
    std::vector<std::string> words = fuzz_cli::words(data + 1, size - 1, false);
    std::vector<const char*> argv{"ngspice_logscan"};
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    int status = scan(static_cast<int>(argv.size()), argv.data(), text);
    if (status != 0 && status != 1)
        std::abort();
    return 0;
}
