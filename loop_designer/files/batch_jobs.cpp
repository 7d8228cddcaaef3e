#include "files/batch_jobs.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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

// A worker's reports on their way to the parent. They go in chunks: a
// write per line wakes the parent per line, and on a machine with as many
// workers as cores that wake-up takes a core from a worker. A chunk goes once
// it is large, and a flusher thread sends what waits every 50 ms, so that a
// report never waits for the lines after it, however long they run.
class report_sender {
  public:
    explicit report_sender(int fd) : fd_(fd), flusher_([this] { flush_on_time(); }) {}
    report_sender(const report_sender&) = delete;
    report_sender& operator=(const report_sender&) = delete;
    ~report_sender() { finish(); }

    // False once the parent is gone.
    bool add(int status, const std::string& report) {
        bool full;
        {
            std::lock_guard<std::mutex> lock(pending_mutex_);
            // The status leads the line for the parent, which passes the
            // rest on.
            pending_ += std::to_string(status);
            pending_ += ' ';
            pending_ += report;
            pending_ += '\n';
            full = pending_.size() >= chunk_bytes;
        }
        if (full)
            send();
        return !failed_;
    }

    // Sends what is left and stops the flusher.
    void finish() {
        {
            std::lock_guard<std::mutex> lock(pending_mutex_);
            stopping_ = true;
        }
        woken_.notify_one();
        if (flusher_.joinable())
            flusher_.join();
        send();
    }

  private:
    static constexpr std::size_t chunk_bytes = 64 << 10;
    static constexpr std::chrono::milliseconds wait{50};

    void flush_on_time() {
        std::unique_lock<std::mutex> lock(pending_mutex_);
        while (!stopping_) {
            woken_.wait_for(lock, wait, [this] { return stopping_; });
            if (stopping_)
                break;
            lock.unlock();
            send();
            lock.lock();
        }
    }

    // One sender at a time, so that chunks keep their order.
    void send() {
        std::lock_guard<std::mutex> order(send_mutex_);
        std::string chunk;
        {
            std::lock_guard<std::mutex> lock(pending_mutex_);
            chunk.swap(pending_);
        }
        if (!chunk.empty() && !failed_ && !write_all(fd_, chunk))
            failed_ = true;
    }

    int fd_;
    std::mutex pending_mutex_, send_mutex_;
    std::condition_variable woken_;
    std::string pending_;
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    std::thread flusher_; // last: it starts once the rest is made
};

// A worker: the lines first, first + step, ... one report line each to fd.
[[noreturn]] void work(const std::vector<std::string_view>& lines, std::size_t first,
                       std::size_t step, int fd) {
    int worst = batch_ok;
    // Nothing may leave this function but the exit: below it is the parent's
    // code. The lines a worker that failed could not report are reported
    // lost by the parent.
    try {
        batch_session session;
        report_sender sender(fd);
        for (std::size_t i = first; i < lines.size(); i += step) {
            int status = batch_ok;
            std::string report = jsonl_report(session, std::string(lines[i]), status);
            worst = worse_status(worst, status);
            if (!sender.add(status, report))
                break;
        }
    } catch (...) {
        worst = batch_cannot_run;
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

// The workers' report streams as this process takes them in. Whatever any
// worker has sent is read at once, so that no worker waits on a full pipe
// while this process waits for another's next line.
class report_streams {
  public:
    explicit report_streams(const std::vector<int>& fds) {
        for (int fd : fds)
            streams_.push_back({fd, {}, 0});
    }
    ~report_streams() {
        for (stream& s : streams_)
            if (s.fd >= 0)
                ::close(s.fd);
    }
    report_streams(const report_streams&) = delete;
    report_streams& operator=(const report_streams&) = delete;

    // The next line of worker w without its newline; nothing when the worker
    // ended before sending it.
    std::optional<std::string_view> next_line(std::size_t w) {
        stream& s = streams_[w];
        for (;;) {
            const std::size_t end = s.text.find('\n', s.taken);
            if (end != std::string::npos) {
                std::string_view line(s.text.data() + s.taken, end - s.taken);
                s.taken = end + 1;
                return line;
            }
            if (s.fd < 0 || !take_in())
                return std::nullopt;
        }
    }

  private:
    struct stream {
        int fd;
        std::string text;
        std::size_t taken;
    };

    // Waits until some worker has sent more or ended, and reads what came.
    bool take_in() {
        std::vector<pollfd> polled;
        for (const stream& s : streams_)
            if (s.fd >= 0)
                polled.push_back({s.fd, POLLIN, 0});
        if (polled.empty())
            return false;
        while (::poll(polled.data(), polled.size(), -1) < 0)
            if (errno != EINTR)
                return false;
        for (const pollfd& p : polled)
            if (p.revents != 0)
                read_from(*std::find_if(streams_.begin(), streams_.end(),
                                        [&](const stream& s) { return s.fd == p.fd; }));
        return true;
    }

    static void read_from(stream& s) {
        // What was handed on already goes, once it is most of the text.
        if (s.taken > s.text.size() / 2) {
            s.text.erase(0, s.taken);
            s.taken = 0;
        }
        const std::size_t had = s.text.size();
        s.text.resize(had + (64 << 10));
        ssize_t n;
        do
            n = ::read(s.fd, s.text.data() + had, s.text.size() - had);
        while (n < 0 && errno == EINTR);
        s.text.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0) {
            ::close(s.fd);
            s.fd = -1;
        }
    }

    std::vector<stream> streams_;
};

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
    // The whole input in one block, which the workers share with this
    // process after the fork: a block per line would be as many allocations
    // here, and as many pages written again when they are freed.
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<std::string_view> lines = jsonl_lines(input);
    const std::size_t workers = std::min<std::size_t>(jobs, lines.size());
    if (workers <= 1) {
        batch_session session;
        int worst = batch_ok;
        for (std::string_view line : lines) {
            int status = batch_ok;
            out << jsonl_report(session, std::string(line), status) << "\n";
            worst = worse_status(worst, status);
        }
        return worst;
    }
    out.flush();
    std::vector<int> from;
    std::vector<pid_t> pids;
    for (std::size_t w = 0; w < workers; ++w) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (int fd : from)
                ::close(fd);
            work(lines, w, workers, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            break;
        }
        pids.push_back(pid);
        from.push_back(fds[0]);
    }
    // A worker that could not be started leaves its lines without reports,
    // as one that ended early does.
    for (std::size_t w = from.size(); w < workers; ++w)
        from.push_back(-1);
    int worst = batch_ok;
    {
        report_streams streams(from);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::optional<std::string_view> line = streams.next_line(i % workers);
            if (line && line->size() > 2 && (*line)[1] == ' ') {
                out.write(line->data() + 2, static_cast<std::streamsize>(line->size() - 2));
                out.put('\n');
                worst = worse_status(worst, (*line)[0] - '0');
            } else {
                out << lost_worker_report() << "\n";
                worst = worse_status(worst, batch_cannot_run);
            }
        }
    }
    for (pid_t pid : pids)
        ::waitpid(pid, nullptr, 0);
    return worst;
}

} // namespace loop_files
