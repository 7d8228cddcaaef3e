// rawwave_lib on large raw files: how long a load takes and how much memory it
// holds, and how long fetching every variable takes, each against a plain
// read of the same file into one buffer of its size in the same run.
//
// Two files are generated first (in the folder given, default /tmp):
//   a transient of 8 variables, about 512 MiB;
//   an AC analysis of 500 variables (complex), about 256 MiB.
// Targets: a load within 1.5x the plain read; all fetches of the wide AC file
// within 3x its load; peak memory of a load within 1.2x the file's size.
//
// Every measurement runs in a child process of its own, so that its peak
// resident memory is its own; times are the best of a few runs, with the
// file in the page cache (it was just written) for the plain read and the
// load alike.
//
// Usage: rawwave_bench [folder] [scale]   (scale shrinks both files, e.g. 0.1)
#include "rawwave_lib.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

struct file_spec {
    std::string path;
    bool ac;
    int vars;
    long points;
};

// Writes a raw file the way ngspice lays it out.
void generate(const file_spec& f) {
    std::FILE* out = std::fopen(f.path.c_str(), "wb");
    if (!out) {
        std::perror(f.path.c_str());
        std::exit(2);
    }
    std::fprintf(out,
                 "Title: generated benchmark circuit\nDate: Tue Dec 15 00:00:00  2026\n"
                 "Plotname: %s\nFlags: %s\nNo. Variables: %d\nNo. Points: %ld\nVariables:\n",
                 f.ac ? "AC Analysis" : "Transient Analysis", f.ac ? "complex" : "real", f.vars,
                 f.points);
    std::fprintf(out, f.ac ? "\t0\tfrequency\tfrequency\tgrid=3\n" : "\t0\ttime\ttime\n");
    for (int v = 1; v < f.vars; ++v)
        std::fprintf(out, "\t%d\tv(n%d)\tvoltage\n", v, v);
    std::fprintf(out, "Binary:\n");
    const int per_point = f.ac ? 2 * f.vars : f.vars;
    std::vector<double> row(static_cast<std::size_t>(per_point));
    for (long p = 0; p < f.points; ++p) {
        for (int k = 0; k < per_point; ++k)
            row[static_cast<std::size_t>(k)] = static_cast<double>(p) * 1e-3 + k;
        std::fwrite(row.data(), sizeof(double), row.size(), out);
    }
    std::fclose(out);
}

long file_size(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

struct figures {
    double seconds = 0;
    double fetch_seconds = 0;
    long peak_kib = 0;      // the whole child, fetch buffers included
    long load_peak_kib = 0; // up to the end of the load
};

long own_peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The baseline: the whole file read into one buffer of its size.
figures plain_read(const std::string& path) {
    const long size = file_size(path);
    auto t0 = clock_type::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    char* buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
    std::size_t got = 0;
    constexpr std::size_t chunk = 1 << 20;
    while (got < static_cast<std::size_t>(size)) {
        const std::size_t n = std::fread(buf + got, 1, std::min(chunk, size - got), f);
        if (n == 0)
            break;
        got += n;
    }
    std::fclose(f);
    figures r;
    r.seconds = seconds_since(t0);
    volatile char keep = buf[got / 2];
    (void)keep;
    std::free(buf);
    return r;
}

// pullwave, then every variable fetched once: evalsig for the independent
// variable and a real plot's variables, evalsig_complex for a complex plot's.
figures load_and_fetch(const std::string& path) {
    sig_file_info info{};
    info.filename = path.c_str();
    char error[RAWWAVE_ERROR_BUFFER_SIZE];
    auto t0 = clock_type::now();
    if (pullwave(&info, error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(3);
    }
    figures r;
    r.seconds = seconds_since(t0);
    r.load_peak_kib = own_peak_kib();

    std::vector<std::string> names;
    char name[RAWWAVE_NAME_BUFFER_SIZE];
    reset_cur_sig_count();
    while (lssig(&info, name, error) == 0 && std::strcmp(name, "NULL") != 0)
        names.emplace_back(name);
    std::vector<double> re(static_cast<std::size_t>(info.num_samples));
    std::vector<double> im(re.size());
    double check = 0;
    t0 = clock_type::now();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int rc = info.complex_data_flag && k > 0
                           ? evalsig_complex(&info, names[k].c_str(), re.data(), im.data(), error)
                           : evalsig(&info, names[k].c_str(), re.data(), error);
        if (rc != 0) {
            std::fprintf(stderr, "%s\n", error);
            std::exit(3);
        }
        check += re.back();
    }
    r.fetch_seconds = seconds_since(t0);
    if (!std::isfinite(check))
        std::fprintf(stderr, "unexpected values\n");
    initialize();
    return r;
}

// Runs one measurement in a child and returns its figures and peak memory.
template <typename Measure> figures in_child(Measure measure) {
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const figures r = measure();
        if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    figures r;
    if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        std::exit(2);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.peak_kib = usage.ru_maxrss;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    const long mib = 1L << 20;
    const std::vector<file_spec> files = {
        {folder + "/rawwave_bench_tran.raw", false, 8, std::lround(scale * 512.0 * mib / (8 * 8))},
        {folder + "/rawwave_bench_ac.raw", true, 500,
         std::lround(scale * 256.0 * mib / (500 * 16))},
    };
    // The empty program's own resident memory, taken off the peaks below.
    const long base_kib = in_child([] { return figures{}; }).peak_kib;

    bool met = true;
    for (const auto& f : files) {
        generate(f);
        const long size = file_size(f.path);
        figures plain, load;
        plain.seconds = load.seconds = load.fetch_seconds = 1e30;
        for (int run = 0; run < 5; ++run) {
            // Alternating which goes first evens out what the one before
            // leaves behind in the page cache and free memory.
            figures p, l;
            if (run % 2 == 0) {
                p = in_child([&] { return plain_read(f.path); });
                l = in_child([&] { return load_and_fetch(f.path); });
            } else {
                l = in_child([&] { return load_and_fetch(f.path); });
                p = in_child([&] { return plain_read(f.path); });
            }
            plain.seconds = std::min(plain.seconds, p.seconds);
            plain.peak_kib = std::max(plain.peak_kib, p.peak_kib);
            load.seconds = std::min(load.seconds, l.seconds);
            load.fetch_seconds = std::min(load.fetch_seconds, l.fetch_seconds);
            load.peak_kib = std::max(load.peak_kib, l.peak_kib);
            load.load_peak_kib = std::max(load.load_peak_kib, l.load_peak_kib);
        }
        const double size_mib = static_cast<double>(size) / mib;
        const double load_ratio = load.seconds / plain.seconds;
        const double fetch_ratio = load.fetch_seconds / load.seconds;
        const double mem_ratio = static_cast<double>(load.load_peak_kib - base_kib) * 1024.0 / size;
        std::printf("%s: %s, %d variables, %ld points, %.1f MiB\n", f.path.c_str(),
                    f.ac ? "AC (complex)" : "transient", f.vars, f.points, size_mib);
        std::printf("  plain read        %8.3f s\n", plain.seconds);
        std::printf("  load (pullwave)   %8.3f s   %.2fx the plain read (target 1.5x)\n",
                    load.seconds, load_ratio);
        std::printf("  fetch every var   %8.3f s   %.2fx the load%s\n", load.fetch_seconds,
                    fetch_ratio, f.ac ? " (target 3x)" : "");
        std::printf(
            "  peak memory, load %8.1f MiB %.3fx the file (target 1.2x; plain read %.1f MiB)\n",
            static_cast<double>(load.load_peak_kib - base_kib) / 1024.0, mem_ratio,
            static_cast<double>(plain.peak_kib - base_kib) / 1024.0);
        std::printf("  with the host's fetch buffers %.1f MiB\n",
                    static_cast<double>(load.peak_kib - base_kib) / 1024.0);
        met = met && load_ratio <= 1.5 && mem_ratio <= 1.2 && (!f.ac || fetch_ratio <= 3.0);
        std::remove(f.path.c_str());
    }
    std::printf("%s\n", met ? "all targets met" : "a target was missed");
    return 0;
}
