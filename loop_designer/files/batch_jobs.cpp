#include "files/batch_jobs.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
[[noreturn]] void work(const std::vector<std::string>& lines, std::size_t first, std::size_t step,
                       int fd) {
    batch_session session;
    int worst = batch_ok;
    for (std::size_t i = first; i < lines.size(); i += step) {
        int status = batch_ok;
        std::string report = jsonl_report(session, lines[i], status);
        worst = worse_status(worst, status);
        // The status leads the line for the parent, which passes the rest on.
        if (!write_all(fd, std::to_string(status) + " " + report + "\n"))
            break;
    }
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
    for (std::string line; std::getline(in, line);)
        if (!jsonl_blank(line))
            lines.push_back(std::move(line));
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
