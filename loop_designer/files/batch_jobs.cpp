#include "files/batch_jobs.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/batch_jsonl.h"

namespace loop_files {

namespace {

// Writes all of text to fd; false when the reader is gone.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A worker: the lines first, first + step, ... one report line each to fd.
// Reports go out in chunks: a write per line wakes the parent per line, and
// on a machine with as many workers as cores that wake-up takes a core from
// a worker. A chunk is sent once it is large, or once it has waited long
// enough that a reader watching the output would notice.
[[noreturn]] void work(const std::vector<std::string>& lines, std::size_t first, std::size_t step,
                       int fd) {
    constexpr std::size_t chunk_bytes = 64 << 10;
    constexpr auto chunk_wait = std::chrono::milliseconds(50);
    batch_session session;
    int worst = batch_ok;
    std::string pending;
    auto sent = std::chrono::steady_clock::now();
    for (std::size_t i = first; i < lines.size(); i += step) {
        int status = batch_ok;
        std::string report = jsonl_report(session, lines[i], status);
        worst = worse_status(worst, status);
        // The status leads the line for the parent, which passes the rest on.
        pending += std::to_string(status);
        pending += ' ';
        pending += report;
        pending += '\n';
        const auto now = std::chrono::steady_clock::now();
        if (pending.size() < chunk_bytes && now - sent < chunk_wait)
            continue;
        if (!write_all(fd, pending))
            ::_exit(worst);
        pending.clear();
        sent = now;
    }
    write_all(fd, pending);
    ::close(fd);
    // No exit handlers or flushes of the parent's streams in a child.
    ::_exit(worst);
}

std::string lost_worker_report() {
    nlohmann::ordered_json j{{"status", batch_cannot_run},
                             {"error", "loop_designer batch: the worker process for this line "
                                       "ended before its report"}};
    return j.dump();
}

} // namespace

void keep_heap_between_runs() {
    // A line's heap (the headless program, its figures, the noise arrays)
    // stays with the process: no trim at the top, no mmap for big blocks.
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
}

int run_jsonl_jobs(std::istream& in, std::ostream& out, unsigned jobs) {
    keep_heap_between_runs();
    if (jobs <= 1)
        return run_jsonl(in, out);
    std::vector<std::string> lines;
    // Copied rather than moved, so that the line keeps its buffer for the next.
    for (std::string line; std::getline(in, line);)
        if (!jsonl_blank(line))
            lines.push_back(line);
    const std::size_t workers = std::min<std::size_t>(jobs, lines.size());
    if (workers <= 1) {
        batch_session session;
        int worst = batch_ok;
        for (const std::string& line : lines) {
            int status = batch_ok;
            out << jsonl_report(session, line, status) << "\n";
            worst = worse_status(worst, status);
        }
        return worst;
    }
    out.flush();
    std::vector<FILE*> from(workers, nullptr);
    std::vector<pid_t> pids(workers, -1);
    for (std::size_t w = 0; w < workers; ++w) {
        int fds[2];
        if (::pipe(fds) != 0)
            break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (std::size_t v = 0; v < w; ++v)
                std::fclose(from[v]);
            work(lines, w, workers, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            break;
        }
        pids[w] = pid;
        from[w] = ::fdopen(fds[0], "r");
        // Workers send their reports in chunks; take each in few reads.
        if (from[w])
            std::setvbuf(from[w], nullptr, _IOFBF, 64 << 10);
    }
    int worst = batch_ok;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FILE* f = from[i % workers];
        ssize_t n = f ? ::getline(&buffer, &capacity, f) : -1;
        if (n > 2 && buffer[1] == ' ') {
            out.write(buffer + 2, n - 2);
            worst = worse_status(worst, buffer[0] - '0');
        } else {
            out << lost_worker_report() << "\n";
            worst = worse_status(worst, batch_cannot_run);
        }
    }
    std::free(buffer);
    for (std::size_t w = 0; w < workers; ++w) {
        if (from[w])
            std::fclose(from[w]);
        if (pids[w] > 0)
            ::waitpid(pids[w], nullptr, 0);
    }
    return worst;
}

} // namespace loop_files
