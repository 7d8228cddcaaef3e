// Checks an ngspice run log after a simulation: when ngspice reports an
// aborted run, prints the log's error lines between banners so the user sees
// why without opening the log. A clean log prints nothing.
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Lines are read in pieces of this many characters; each piece is tested on
// its own, so a long line can contribute an error piece from its middle.
constexpr int piece_chars = 998;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

bool begins_with(const char* piece, const char* prefix) {
    return std::strncmp(piece, prefix, std::strlen(prefix)) == 0;
}

bool run_aborted(std::FILE* log) {
    char piece[piece_chars + 1];
    while (std::fgets(piece, sizeof piece, log)) {
        if (begins_with(piece, "run simulation(s) aborted"))
            return true;
    }
    return false;
}

void print_error_lines(std::FILE* log) {
    char piece[piece_chars + 1];
    while (std::fgets(piece, sizeof piece, log)) {
        if (begins_with(piece, "Error"))
            std::fputs(piece, stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("Error in 'ngspice_logscan': need one and only one argument");
        std::printf("  -> in this case, the number of arguments is %d\n", argc - 1);
        return 1;
    }
    file_ptr log(std::fopen(argv[1], "r"));
    if (!log) {
        std::printf("Error in 'ngspice_logscan': can't open file:\n '%s'\n", argv[1]);
        return 1;
    }
    if (run_aborted(log.get())) {
        std::rewind(log.get());
        std::puts("\n******************** ERROR ENCOUNTERED WITH NGSPICE RUN "
                  "**********************\n");
        std::puts("--> Error lines from 'simrun.log' file:");
        print_error_lines(log.get());
        std::puts("\n************************* VIEW LOG FILE FOR MORE DETAILS "
                  "**************************");
        std::puts("\n------------------------------ Error:  ngspice command failed! "
                  "--------------------------------");
    }
    return 0;
}
