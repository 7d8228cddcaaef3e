// The waveform C libraries against the least work there is, in one run.
//
// Four generated files, each loaded by the library a host would load
// (binwave_lib for the block format, rawwave_lib for ngspice raw), opened with
// dlopen as a scripting host opens them:
//   9602, 256 MiB, 4 signals; 9601, 128 MiB, 2,000 signals;
//   raw transient, 512 MiB, 8 variables; raw AC, 256 MiB, 500 complex ones.
// For each, every contender runs in a process of its own, best of 5 with the
// page cache warm, and prints wall time, CPU time and page faults:
//   floor      read() of the whole file into fresh private memory advised
//              for huge pages: the least work for "the values in memory"
//   load       pullwave
//   load+all   pullwave, then every signal into an array of its own (the
//              host's arrays are one block advised for huge pages, as numpy
//              advises its large arrays)
//   floor+arrays  the floor, then the host's arrays written once (a memset
//              of as much fresh memory): the least work for load+all, as the
//              host's arrays are written whoever fills them
//   peer       readers_peer.py: numpy doing the load+all job the plain way
// Ratios are to the floor of the same run; the machine's absolute speed
// swings between runs, the ratios and the fault counts do not.
//
// Usage: readers_bench [folder, default $TMPDIR or /tmp] [size scale, 1.0]
//                      [files to run, default abcd]
#include "blockformat_writer.h"
#include "frames.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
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

using namespace vortan::waveform::testing;
using clock_type = std::chrono::steady_clock;

constexpr int runs = 5;
constexpr std::size_t huge_page = std::size_t{2} << 20;

// The caller records of the two libraries, as their headers lay them out
// (both headers cannot be included in one program: the names are alike).
struct binwave_record {
    const char* filename;
    int num_sigs;
    int num_samples;
};
struct rawwave_record {
    const char* filename;
    int num_sigs;
    int num_samples;
    int num_sig_vals;
    int analysis_type;
    int complex_data_flag;
    int operating_point_flag;
};

enum class kind { block_format, raw_real, raw_complex };

struct bench_file {
    const char* label;
    kind what;
    std::string path;
    int bits = 64;
    int signals = 0;
    std::size_t bytes = 0;
    std::size_t host_bytes = 0; // every signal as an array of doubles
};

void die(const char* what) {
    std::perror(what);
    std::exit(2);
}

// Block-format file streamed block by block: values are a cheap function of
// their position, so nothing of file size is held while writing.
void generate_block_format(bench_file& f, std::size_t target) {
    std::vector<std::string> names{"TIME"};
    for (int i = 1; i < f.signals; ++i)
        names.push_back("sig" + std::to_string(i));
    std::string text = header_text(names, f.bits == 64 ? "9602" : "9601");
    std::FILE* out = std::fopen(f.path.c_str(), "wb");
    if (out == nullptr)
        die(f.path.c_str());
    bytes chunk;
    for (std::size_t start = 0; start < text.size(); start += HEADER_FRAME_TEXT_SIZE) {
        std::size_t n = std::min<std::size_t>(HEADER_FRAME_TEXT_SIZE, text.size() - start);
        append_block(chunk, layout::current, 4, 112, text.data() + start, n);
    }
    const std::size_t item = static_cast<std::size_t>(f.bits / 8);
    const std::size_t total = target / item;
    std::vector<unsigned char> payload(DATA_FRAME_VALUES * item);
    for (std::size_t first = 0; first < total; first += DATA_FRAME_VALUES) {
        std::size_t n = std::min<std::size_t>(DATA_FRAME_VALUES, total - first);
        for (std::size_t i = 0; i < n; ++i) {
            double v = static_cast<double>((first + i) % 1000003) * 0.5;
            float x = static_cast<float>(v);
            std::memcpy(&payload[i * item], f.bits == 64 ? static_cast<void*>(&v) : &x, item);
        }
        append_block(chunk, layout::current, f.bits / 8, 128, payload.data(), n * item);
        if (chunk.size() > (1u << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    f.bytes = static_cast<std::size_t>(std::ftell(out));
    std::fclose(out);
    const auto signals = static_cast<std::size_t>(f.signals);
    f.host_bytes = total / signals * signals * sizeof(double);
}

// An ngspice raw file laid out the way ngspice writes it.
void generate_raw(bench_file& f, std::size_t target) {
    const bool ac = f.what == kind::raw_complex;
    const int per_point = ac ? 2 * f.signals : f.signals;
    const long points = static_cast<long>(target / (sizeof(double) * per_point));
    std::FILE* out = std::fopen(f.path.c_str(), "wb");
    if (out == nullptr)
        die(f.path.c_str());
    std::fprintf(out,
                 "Title: generated benchmark circuit\nDate: Tue Dec 15 00:00:00  2026\n"
                 "Plotname: %s\nFlags: %s\nNo. Variables: %d\nNo. Points: %ld\nVariables:\n",
                 ac ? "AC Analysis" : "Transient Analysis", ac ? "complex" : "real", f.signals,
                 points);
    std::fprintf(out, ac ? "\t0\tfrequency\tfrequency\tgrid=3\n" : "\t0\ttime\ttime\n");
    for (int v = 1; v < f.signals; ++v)
        std::fprintf(out, "\t%d\tv(n%d)\tvoltage\n", v, v);
    std::fprintf(out, "Binary:\n");
    std::vector<double> row(static_cast<std::size_t>(per_point));
    for (long p = 0; p < points; ++p) {
        for (int k = 0; k < per_point; ++k)
            row[static_cast<std::size_t>(k)] = static_cast<double>(p) * 1e-3 + k;
        std::fwrite(row.data(), sizeof(double), row.size(), out);
    }
    f.bytes = static_cast<std::size_t>(std::ftell(out));
    std::fclose(out);
    // A complex signal is two arrays; the frequency is real.
    const auto arrays = static_cast<std::size_t>(ac ? 2 * f.signals - 1 : f.signals);
    f.host_bytes = static_cast<std::size_t>(points) * arrays * sizeof(double);
}

// Fresh private memory advised for huge pages, starting on a huge page.
void* huge_page_memory(std::size_t bytes) {
    const std::size_t length = (bytes + huge_page - 1) / huge_page * huge_page;
    void* p = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        die("mmap");
    auto at = (reinterpret_cast<std::uintptr_t>(p) + huge_page - 1) / huge_page * huge_page;
    ::madvise(reinterpret_cast<void*>(at), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(at);
}

// The floor: the file's bytes in memory, with nothing else done.
void floor_read(const bench_file& f) {
    int fd = ::open(f.path.c_str(), O_RDONLY);
    auto* buffer = static_cast<char*>(huge_page_memory(f.bytes));
    std::size_t done = 0;
    while (done < f.bytes) {
        ssize_t n = ::read(fd, buffer + done, f.bytes - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != f.bytes)
        die("short read");
}

// The floor of load+all: the file's bytes in memory, and the host's arrays
// written once.
void floor_with_arrays(const bench_file& f) {
    floor_read(f);
    std::memset(huge_page_memory(f.host_bytes), 0x5a, f.host_bytes);
}

template <class F> F symbol(void* lib, const char* name) {
    void* p = ::dlsym(lib, name);
    if (p == nullptr) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        std::exit(2);
    }
    return reinterpret_cast<F>(p);
}

// The library as a host opens it, before the clock starts: opening it is not
// the load's work.
void* open_library(const std::string& library) {
    void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        std::exit(2);
    }
    return lib;
}

// pullwave, and with `all` every signal into the host's arrays.
void library_run(const bench_file& f, void* lib, bool all) {
    char error[936];
    char name[256];
    const bool raw = f.what != kind::block_format;
    binwave_record b{f.path.c_str(), 0, 0};
    rawwave_record r{f.path.c_str(), 0, 0, 0, 0, 0, 0};
    void* record = raw ? static_cast<void*>(&r) : static_cast<void*>(&b);
    auto pullwave = symbol<int (*)(void*, char*)>(lib, "pullwave");
    if (pullwave(record, error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(3);
    }
    if (!all)
        return;
    auto lssig = symbol<int (*)(void*, char*, char*)>(lib, "lssig");
    auto evalsig = symbol<int (*)(void*, const char*, double*, char*)>(lib, "evalsig");
    auto reset = symbol<int (*)()>(lib, "reset_cur_sig_count");
    const auto samples = static_cast<std::size_t>(raw ? r.num_samples : b.num_samples);
    const int signals = raw ? r.num_sigs : b.num_sigs;
    const std::size_t arrays = f.what == kind::raw_complex ? 2 * signals - 1 : signals;
    auto* host = static_cast<double*>(huge_page_memory(arrays * samples * sizeof(double)));
    reset();
    double* next = host;
    for (int k = 0; lssig(record, name, error) == 0 && std::strcmp(name, "NULL") != 0; ++k) {
        int rc = 0;
        if (f.what == kind::raw_complex && k > 0) {
            auto evalsig_complex = symbol<int (*)(void*, const char*, double*, double*, char*)>(
                lib, "evalsig_complex");
            rc = evalsig_complex(record, name, next, next + samples, error);
            next += 2 * samples;
        } else {
            rc = evalsig(record, name, next, error);
            next += samples;
        }
        if (rc != 0) {
            std::fprintf(stderr, "%s\n", error);
            std::exit(3);
        }
    }
    if (next != host + arrays * samples)
        die("not every signal was fetched");
}

struct figures {
    double wall = 1e30;
    double cpu = 1e30;
    long faults = 0;
    long peak_kib = 0;
};

double cpu_seconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Runs `prepare` and then `phase` in a child and measures the phase there,
// from just before to just after, so that neither the fork nor the
// preparation counts.
template <class P, class F> figures in_child(P prepare, F phase) {
    int fds[2];
    if (::pipe(fds) != 0)
        die("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto prepared = prepare();
        rusage u0{}, u1{};
        ::getrusage(RUSAGE_SELF, &u0);
        auto t0 = clock_type::now();
        phase(prepared);
        double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
        ::getrusage(RUSAGE_SELF, &u1);
        double out[3] = {
            wall, cpu_seconds(u1) - cpu_seconds(u0),
            static_cast<double>(u1.ru_minflt + u1.ru_majflt - u0.ru_minflt - u0.ru_majflt)};
        ssize_t w = ::write(fds[1], out, sizeof out);
        ::_exit(w == sizeof out ? 0 : 1);
    }
    ::close(fds[1]);
    double got[3] = {0, 0, 0};
    ssize_t n = ::read(fds[0], got, sizeof got);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (n != sizeof got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("a contender failed");
    return {got[0], got[1], static_cast<long>(got[2]), usage.ru_maxrss};
}

// The numpy peer measures its own work (not the interpreter's start) and
// prints "wall cpu faults".
figures peer_run(const bench_file& f, const std::string& script) {
    const char* kinds[] = {"block", "raw", "raw"};
    std::string command = std::string(PEER_PYTHON) + " '" + script + "' " +
                          kinds[static_cast<int>(f.what)] + " '" + f.path + "'";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        die("popen");
    figures r;
    if (std::fscanf(p, "%lf %lf %ld", &r.wall, &r.cpu, &r.faults) != 3)
        r.wall = r.cpu = std::nan("");
    ::pclose(p);
    return r;
}

void keep_best(figures& best, const figures& f) {
    if (f.wall < best.wall)
        best = f;
}

// Peak memory is the contender's own: the resident size of a child that
// does nothing is taken off.
long base_kib = 0;

void print_row(const char* what, const figures& f, const figures& floor, const bench_file& file,
               const char* target) {
    std::printf("  %-12s %7.3f s %5.2fx floor  cpu %7.3f s  faults %8ld  peak %.3fx file  %s\n",
                what, f.wall, f.wall / floor.wall, f.cpu, f.faults,
                static_cast<double>(f.peak_kib - base_kib) * 1024 / static_cast<double>(file.bytes),
                target);
}

} // namespace

int main(int argc, char** argv) {
    const char* env_tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 1 ? argv[1] : (env_tmp != nullptr ? env_tmp : "/tmp");
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    const std::string which = argc > 3 ? argv[3] : "abcd";
    const auto mib = [&](double n) { return static_cast<std::size_t>(n * scale * (1 << 20)); };
    std::vector<bench_file> files = {
        {"9602, 4 signals", kind::block_format, dir + "/readers_bench_a.tr0", 64, 4},
        {"9601, 2,000 signals", kind::block_format, dir + "/readers_bench_b.tr0", 32, 2000},
        {"ngspice raw transient, 8 variables", kind::raw_real, dir + "/readers_bench_c.raw", 64, 8},
        {"ngspice raw AC, 500 complex variables", kind::raw_complex, dir + "/readers_bench_d.raw",
         64, 500},
    };
    const double sizes[] = {256, 128, 512, 256};
    // Targets: time to the floor; the load's peak memory within 1.1x the
    // file and its page faults within 2x the floor's.
    const char* targets[][2] = {{"(target 1.5x)", "(target 2x)"},
                                {"(target 1.5x)", "(target 3x)"},
                                {"(target 1.5x)", "(target 2x)"},
                                {"", "(target 3x)"}};
    base_kib = in_child([] { return nullptr; }, [](void*) {}).peak_kib;
    std::printf("best of %d, page cache warm, ratios to the floor of the same run\n", runs);
    for (std::size_t i = 0; i < files.size(); ++i) {
        bench_file& f = files[i];
        if (which.find(static_cast<char>('a' + i)) == std::string::npos)
            continue;
        if (f.what == kind::block_format)
            generate_block_format(f, mib(sizes[i]));
        else
            generate_raw(f, mib(sizes[i]));
        const std::string library =
            f.what == kind::block_format ? BINWAVE_LIBRARY_PATH : RAWWAVE_LIBRARY_PATH;
        const auto nothing = [] { return nullptr; };
        const auto floor_phase = [&](void*) { floor_read(f); };
        const auto open = [&] { return open_library(library); };
        in_child(nothing, floor_phase); // warms the page cache
        const auto least_all_phase = [&](void*) { floor_with_arrays(f); };
        figures floor, load, all, least_all, peer;
        for (int run = 0; run < runs; ++run) {
            keep_best(floor, in_child(nothing, floor_phase));
            keep_best(load, in_child(open, [&](void* lib) { library_run(f, lib, false); }));
            keep_best(all, in_child(open, [&](void* lib) { library_run(f, lib, true); }));
            keep_best(least_all, in_child(nothing, least_all_phase));
            keep_best(peer, peer_run(f, PEER_SCRIPT_PATH));
        }
        std::printf("%s: %.1f MiB\n", f.label, static_cast<double>(f.bytes) / (1 << 20));
        print_row("floor", floor, floor, f, "");
        print_row("load", load, floor, f, targets[i][0]);
        print_row("load+all", all, floor, f, targets[i][1]);
        print_row("floor+arrays", least_all, floor, f, "");
        std::printf("  %-12s %7.3f s %5.2fx floor  cpu %7.3f s  faults %8ld  (load+all is "
                    "%.2fx the peer)\n",
                    "numpy peer", peer.wall, peer.wall / floor.wall, peer.cpu, peer.faults,
                    all.wall / peer.wall);
        std::fflush(stdout);
        std::remove(f.path.c_str());
    }
    return 0;
}
