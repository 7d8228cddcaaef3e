// binwave_lib against a plain read of the same file.
//
// Generates (a) a 9602 file of about 256 MiB with 4 signals and (b) a 9601
// file of about 128 MiB with 2,000 signals, warms the page cache, and times,
// each in a fresh child process so that the peak resident size belongs to
// that phase alone:
//   plain read  - one read() loop of the whole file into one buffer
//   pullwave    - the library's load
//   evalsig     - fetching every signal once after a load
// Figures are the best of several runs. Targets: pullwave within 1.5x the
// plain read; evalsig of all 2,000 signals of (b) within 3x its load; the
// load's peak memory within 1.2x the file size.
//
// Usage: binwave_bench [directory for the files] [size scale, default 1.0]
#include "binwave_lib.h"
#include "blockformat_writer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vortan::waveform::testing;
using clock_type = std::chrono::steady_clock;

constexpr int runs = 3;

struct bench_file {
    const char* label;
    std::string path;
    int bits;
    int signals;
    std::size_t bytes = 0;
    std::vector<std::string> names;
};

// Streams the file block by block; the values are a cheap function of their
// position so nothing of file size is held while writing.
void generate(bench_file& f, std::size_t target_bytes) {
    f.names.push_back("TIME");
    for (int i = 1; i < f.signals; ++i)
        f.names.push_back("sig" + std::to_string(i));
    std::string text = header_text(f.names, f.bits == 64 ? "9602" : "9601");
    std::FILE* out = std::fopen(f.path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(f.path.c_str());
        std::exit(1);
    }
    bytes chunk;
    for (std::size_t start = 0; start < text.size(); start += HEADER_FRAME_TEXT_SIZE) {
        std::size_t n = std::min<std::size_t>(HEADER_FRAME_TEXT_SIZE, text.size() - start);
        append_block(chunk, layout::current, 4, 112, text.data() + start, n);
    }
    const std::size_t item = static_cast<std::size_t>(f.bits / 8);
    const std::size_t total_values = target_bytes / item;
    std::vector<unsigned char> payload(DATA_FRAME_VALUES * item);
    for (std::size_t first = 0; first < total_values; first += DATA_FRAME_VALUES) {
        std::size_t n = std::min<std::size_t>(DATA_FRAME_VALUES, total_values - first);
        for (std::size_t i = 0; i < n; ++i) {
            double v = static_cast<double>((first + i) % 1000003) * 0.5;
            if (f.bits == 64) {
                std::memcpy(&payload[i * 8], &v, 8);
            } else {
                float x = static_cast<float>(v);
                std::memcpy(&payload[i * 4], &x, 4);
            }
        }
        append_block(chunk, layout::current, f.bits / 8, 128, payload.data(), n * item);
        if (chunk.size() > (1u << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            f.bytes += chunk.size();
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    f.bytes += chunk.size();
    std::fclose(out);
}

double seconds_since(clock_type::time_point t0) {
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

double plain_read(const bench_file& f) {
    auto t0 = clock_type::now();
    int fd = ::open(f.path.c_str(), O_RDONLY);
    auto* buffer = static_cast<char*>(std::malloc(f.bytes));
    std::size_t done = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer + done, f.bytes - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    volatile char keep = buffer[done / 2];
    (void)keep;
    double t = seconds_since(t0);
    std::free(buffer);
    return t;
}

struct load_figures {
    double load = 0;
    double fetch = 0;
    int ok = 0;
};

load_figures library_run(const bench_file& f, bool fetch) {
    load_figures r;
    char error[BINWAVE_ERROR_TEXT_SIZE];
    sig_file_info record{f.path.c_str(), 0, 0};
    auto t0 = clock_type::now();
    if (pullwave(&record, error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        return r;
    }
    r.load = seconds_since(t0);
    if (fetch) {
        std::vector<double> values(static_cast<std::size_t>(record.num_samples));
        t0 = clock_type::now();
        for (const auto& name : f.names)
            if (evalsig(&record, name.c_str(), values.data(), error) != 0) {
                std::fprintf(stderr, "%s\n", error);
                return r;
            }
        r.fetch = seconds_since(t0);
    }
    r.ok = 1;
    initialize();
    return r;
}

struct child_result {
    double a = 0;
    double b = 0;
    long peak_kib = 0;
    bool ok = false;
};

// Runs `phase` in a child; returns its two figures and its peak resident size.
template <class F> child_result in_child(F phase) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        double figures[3] = {0, 0, 0};
        phase(figures);
        ssize_t w = ::write(fds[1], figures, sizeof figures);
        ::_exit(w == sizeof figures ? 0 : 1);
    }
    ::close(fds[1]);
    double figures[3] = {0, 0, 0};
    ssize_t got = ::read(fds[0], figures, sizeof figures);
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    child_result r;
    r.a = figures[0];
    r.b = figures[1];
    r.ok =
        got == sizeof figures && figures[2] != 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peak_kib = usage.ru_maxrss;
    return r;
}

void bench(bench_file& f) {
    const double mib = static_cast<double>(f.bytes) / (1 << 20);
    plain_read(f); // warm the page cache
    double best_read = 1e9, best_load = 1e9, best_fetch = 1e9;
    long read_peak = 0, load_peak = 0, fetch_peak = 0;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        child_result r = in_child([&](double* out) {
            out[0] = plain_read(f);
            out[2] = 1;
        });
        best_read = std::min(best_read, r.a);
        read_peak = r.peak_kib;
        r = in_child([&](double* out) {
            load_figures l = library_run(f, false);
            out[0] = l.load;
            out[2] = l.ok;
        });
        ok = ok && r.ok;
        best_load = std::min(best_load, r.a);
        load_peak = r.peak_kib;
        r = in_child([&](double* out) {
            load_figures l = library_run(f, true);
            out[0] = l.load;
            out[1] = l.fetch;
            out[2] = l.ok;
        });
        ok = ok && r.ok;
        best_fetch = std::min(best_fetch, r.b);
        fetch_peak = r.peak_kib;
    }
    const double file_kib = static_cast<double>(f.bytes) / 1024;
    std::printf("%s: %.1f MiB, %d signals, %d-bit samples%s\n", f.label, mib, f.signals, f.bits,
                ok ? "" : "  ** a library call failed **");
    std::printf("  plain read (baseline)       %8.3f s  %7.0f MiB/s  peak %.2fx file\n", best_read,
                mib / best_read, static_cast<double>(read_peak) / file_kib);
    std::printf("  pullwave                    %8.3f s  %.2fx plain read (target 1.5x)  peak "
                "%.2fx file (target 1.2x)\n",
                best_load, best_load / best_read, static_cast<double>(load_peak) / file_kib);
    std::printf("  evalsig, all %4d signals   %8.3f s  %.2fx pullwave (target 3x for 2000 "
                "signals)  peak %.2fx file with the caller's buffer\n",
                f.signals, best_fetch, best_fetch / best_load,
                static_cast<double>(fetch_peak) / file_kib);
}

} // namespace

int main(int argc, char** argv) {
    const char* env_tmp = std::getenv("TMPDIR");
    std::string dir = argc > 1 ? argv[1] : (env_tmp != nullptr ? env_tmp : "/tmp");
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    bench_file a{"(a) 9602", dir + "/binwave_bench_a.tr0", 64, 4, 0, {}};
    bench_file b{"(b) 9601", dir + "/binwave_bench_b.tr0", 32, 2000, 0, {}};
    generate(a, static_cast<std::size_t>(256.0 * (1 << 20) * scale));
    generate(b, static_cast<std::size_t>(128.0 * (1 << 20) * scale));
    std::printf("best of %d runs, page cache warm\n", runs);
    bench(a);
    bench(b);
    std::remove(a.path.c_str());
    std::remove(b.path.c_str());
    return 0;
}
