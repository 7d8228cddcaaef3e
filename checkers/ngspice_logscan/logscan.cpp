// Checks an ngspice run log after a simulation: when ngspice reports an
// aborted run, prints the log's error lines between banners so the user sees
// why without opening the log. A clean log prints nothing.
#include "logscan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Lines are read in pieces of this many characters; each piece is tested on
// its own, so a long line can contribute an error piece from its middle.
constexpr std::size_t piece_chars = 998;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// The next piece: up to and with the line feed, or piece_chars bytes.
// Counted, not a C string, so NUL bytes in a log are kept and passed on.
bool next_piece(std::FILE* log, std::string& piece) {
    piece.clear();
    int c;
    while (piece.size() < piece_chars && (c = std::getc(log)) != EOF) {
        piece += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !piece.empty();
}

bool begins_with(const std::string& piece, const char* prefix) {
    return piece.compare(0, std::strlen(prefix), prefix) == 0;
}

bool run_aborted(std::FILE* log) {
    std::string piece;
    while (next_piece(log, piece)) {
        if (begins_with(piece, "run simulation(s) aborted"))
            return true;
    }
    return false;
}

void print_error_lines(std::FILE* log, std::FILE* out) {
    std::string piece;
    while (next_piece(log, piece)) {
        if (begins_with(piece, "Error"))
            std::fwrite(piece.data(), 1, piece.size(), out);
    }
}

// Opens the log, refusing what is not a regular file: a folder reads as an
// empty log, and a FIFO nobody writes would wait for ever. Sets why to the
// reason a file that exists is refused.
file_ptr open_log(const char* path, const char** why) {
    *why = nullptr;
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? "it is a folder, not a log"
                                   : "it is not a regular file (a FIFO, a device or a socket)";
        return nullptr;
    }
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = "it is not a regular file (a FIFO, a device or a socket)";
        return nullptr;
    }
    file_ptr log(::fdopen(fd, "r"));
    if (!log)
        ::close(fd);
    return log;
}

} // namespace

int ngspice_logscan_main(int argc, const char* const* argv, std::FILE* out) {
    if (argc != 2) {
        std::fputs("Error in 'ngspice_logscan': need one and only one argument\n", out);
        std::fprintf(out, "  -> in this case, the number of arguments is %d\n", argc - 1);
        return 1;
    }
    const char* why;
    file_ptr log = open_log(argv[1], &why);
    if (!log) {
        std::fprintf(out, "Error in 'ngspice_logscan': can't open file:\n '%s'\n", argv[1]);
        if (why)
            std::fprintf(out, "  -> %s\n", why);
        return 1;
    }
    if (run_aborted(log.get())) {
        std::rewind(log.get());
        std::fputs("\n******************** ERROR ENCOUNTERED WITH NGSPICE RUN "
                   "**********************\n\n",
                   out);
        std::fputs("--> Error lines from 'simrun.log' file:\n", out);
        print_error_lines(log.get(), out);
        std::fputs("\n************************* VIEW LOG FILE FOR MORE DETAILS "
                   "**************************\n",
                   out);
        std::fputs("\n------------------------------ Error:  ngspice command failed! "
                   "--------------------------------\n",
                   out);
    }
    return 0;
}
