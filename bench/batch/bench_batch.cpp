// loop_designer batch on the example noise design, timed from the process's
// start to its JSON (the process's end), against the floor of the same run's
// Apply alone: the design opened in a headless program in this process and
// only its Apply timed. What a batch run adds is start-up (loading the
// program, starting the headless runtime) and file handling (reading the
// design and, with --print, styling and writing the EPS file).
//   (a) batch DESIGN --plot noise;          target: at most 10 ms over Apply
//   (b) batch DESIGN --plot noise --print x.eps; at most 25 ms over Apply
//   (c) batch --jsonl with one line per design, many designs in one process;
//       target: at least 1,000 noise designs a second
// A first argument names another loop_designer to time instead (an earlier
// build, say), against the same Apply of this one.
// Times are wall-clock, the median of several runs; the batch runs' CPU time
// (user + system, their mean) is printed beside, being less at the mercy of
// other work on the machine.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/cpu_timing.h"
#include "files/file_callbacks.h"
#include "runtime/headless_services.h"
#include "window/apply_callback.h"
#include "window/pll_gui.h"

extern char** environ;

using namespace loop_window;
using loop_runtime::headless_services;

namespace {

// One batch run of the program, its standard input from a file when one is
// named; its JSON goes to /dev/null.
void run_batch(const std::vector<std::string>& words, const std::string& input = "") {
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!input.empty())
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "batch run failed (status %d)\n", status);
        std::exit(1);
    }
}

// Apply alone: the design opened once in a headless program, then only
// Apply on the noise plot timed.
double apply_alone(const std::string& design, int repeats) {
    headless_services svc;
    runtime rt(svc);
    pll_gui_program program(rt);
    loop_files::define_file_callbacks(program);
    handle fig = program.start();
    if (fig == 0) {
        std::fprintf(stderr, "the program did not start: is VORTANSHAREDHOME set?\n");
        std::exit(1);
    }
    std::filesystem::path p(design);
    svc.answer_file({false, p.filename().string(), p.parent_path().string(), 0});
    rt.dispatch("open_Callback", rt.guidata<pll_handles>(fig).open);
    pll_handles h = rt.guidata<pll_handles>(fig);
    if (h.pll_plot_type != "noise" || run_apply(rt, h.apply, h).cases_drawn != 1) {
        std::fprintf(stderr, "the example design does not draw one noise case\n");
        std::exit(1);
    }
    return bench::median_wall_seconds(repeats, [&] {
        pll_handles now = rt.guidata<pll_handles>(fig);
        run_apply(rt, now.apply, now);
    });
}

// The CPU time of the children that ended so far, in seconds.
double children_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Median wall time and mean CPU time of repeated batch runs.
struct batch_times {
    double wall = 0, cpu = 0;
};
batch_times time_batch(int repeats, const std::vector<std::string>& words) {
    double cpu_before = children_cpu_seconds();
    double wall = bench::median_wall_seconds(repeats, [&] { run_batch(words); });
    return {wall, (children_cpu_seconds() - cpu_before) / repeats};
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : LOOP_DESIGNER, design = EXAMPLE_DESIGN;
    if (!std::getenv("VORTANSHAREDHOME"))
        ::setenv("VORTANSHAREDHOME", SHARED_HOME, 1);
    ::unsetenv("DISPLAY");
    const std::string eps = (std::filesystem::temp_directory_path() /
                             ("bench_batch_" + std::to_string(getpid()) + ".eps"))
                                .string();
    const int repeats = 15;

    run_batch({program, "batch", design, "--plot", "noise"}); // warm the caches
    double apply = apply_alone(design, repeats);
    batch_times batch = time_batch(repeats, {program, "batch", design, "--plot", "noise"});
    batch_times printed =
        time_batch(repeats, {program, "batch", design, "--plot", "noise", "--print", eps});
    std::filesystem::remove(eps);

    // The same noise design, a line each, with fo set to a different value on
    // every line so that no two runs are alike.
    const int designs = 2000;
    const std::string lines = eps + ".jsonl";
    {
        std::ofstream f(lines);
        for (int i = 0; i < designs; ++i)
            f << "{\"design\": \"" << design
              << "\", \"plot\": \"noise\", \"set\": {\"fo_value\": \""
              << 1e5 * (1.0 + i / double(designs)) << "\"}}\n";
    }
    double jsonl = bench::median_wall_seconds(3, [&] {
        run_batch({program, "batch", "--jsonl"}, lines);
    });
    std::filesystem::remove(lines);

    std::printf("%s batch on %s (median of %d runs)\n", program.c_str(), design.c_str(), repeats);
    std::printf("  Apply alone (baseline)          %8.2f ms\n", apply * 1e3);
    std::printf("  batch --plot noise              %8.2f ms  (%.0fx; adds %.2f ms, target <= 10 ms)"
                "  CPU %.2f ms\n",
                batch.wall * 1e3, batch.wall / apply, (batch.wall - apply) * 1e3, batch.cpu * 1e3);
    std::printf("  batch --plot noise --print eps  %8.2f ms  (%.0fx; adds %.2f ms, target <= 25 ms)"
                "  CPU %.2f ms\n",
                printed.wall * 1e3, printed.wall / apply, (printed.wall - apply) * 1e3,
                printed.cpu * 1e3);
    std::printf("  batch --jsonl, %d noise designs  %8.2f ms  (%.0f designs/s, target >= 1000;"
                " a process per design: %.0f/s; Apply alone: %.0f/s)\n",
                designs, jsonl * 1e3, designs / jsonl, 1.0 / batch.wall, 1.0 / apply);
    return 0;
}
