// batch --jsonl --jobs 2 on 2,000 noise designs (the example design, fo
// different on every line) against its floor in the same run: two processes
// that each open the design once in a headless program and run only Apply
// over their half of the same lines (fo typed in, then Apply). What the
// batch adds is a program started, the file checked per line, the reports
// and the ordering. Target: the batch at >= 0.8x the floor's speed. --jobs 1
// is printed beside, against one Apply loop over all the lines. Times are
// wall-clock, the best of seven rounds in which the five take turns.
// Lines that also name the plot (a radio click each) are printed beside.
//
// Usage: bench_batch_jobs [lines, default 2000]
#include <fcntl.h>
#include <spawn.h>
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

std::string fo_text(int i, int lines) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", 1e5 * (1.0 + i / double(lines)));
    return text;
}

void run_batch(const std::vector<std::string>& words, const std::string& input) {
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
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

// Apply over lines first, first + step, ... of one design opened once.
void apply_loop(const std::string& design, int first, int step, int lines) {
    headless_services svc;
    runtime rt(svc);
    pll_gui_program program(rt);
    loop_files::define_file_callbacks(program);
    handle fig = program.start();
    if (fig == 0)
        std::_Exit(1);
    std::filesystem::path p(design);
    svc.answer_file({false, p.filename().string(), p.parent_path().string(), 0});
    rt.dispatch("open_Callback", rt.guidata<pll_handles>(fig).open);
    for (int i = first; i < lines; i += step) {
        pll_handles h = rt.guidata<pll_handles>(fig);
        rt.set_string(h.fo_value, fo_text(i, lines));
        rt.dispatch(rt.get(h.fo_value).callback, h.fo_value);
        h = rt.guidata<pll_handles>(fig);
        if (run_apply(rt, h.apply, h).cases_drawn != 1)
            std::_Exit(2);
        svc.take_events();
    }
    std::_Exit(0);
}

// The lines shared among `loops` processes, as --jobs shares them.
void apply_loops(const std::string& design, int loops, int lines) {
    std::vector<pid_t> pids(loops);
    for (int k = 0; k < loops; ++k) {
        pids[k] = fork();
        if (pids[k] == 0)
            apply_loop(design, k, loops, lines);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "an Apply loop failed (status %d)\n", status);
            std::exit(1);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = LOOP_DESIGNER, design = EXAMPLE_DESIGN;
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (!std::getenv("VORTANSHAREDHOME"))
        ::setenv("VORTANSHAREDHOME", SHARED_HOME, 1);
    ::unsetenv("DISPLAY");
    // The design opens on its noise plot, so a line that types fo asks for
    // what the floor does: fo typed in, then Apply. A line that names the
    // plot also clicks its radio button first, as the window would.
    auto write_input = [&](const char* name, bool plot) {
        const std::string path =
            (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".jsonl"))
                .string();
        std::ofstream f(path);
        for (int i = 0; i < lines; ++i)
            f << "{\"design\": \"" << design << "\"" << (plot ? ", \"plot\": \"noise\"" : "")
              << ", \"set\": {\"fo_value\": \"" << fo_text(i, lines) << "\"}}\n";
        return path;
    };
    const std::string input = write_input("bench_batch_jobs_", false);
    const std::string with_plot = write_input("bench_batch_jobs_plot_", true);
    // The five take turns, so that a slow spell of a shared machine falls
    // on all of them alike; each figure is its best round.
    constexpr int rounds = 7;
    double floor2 = 1e300, jobs2 = 1e300, plot2 = 1e300, floor1 = 1e300, jobs1 = 1e300;
    auto best = [](double& figure, auto&& run) {
        figure = std::min(figure, bench::best_wall_seconds(1, run));
    };
    for (int r = 0; r < rounds; ++r) {
        best(floor2, [&] { apply_loops(design, 2, lines); });
        best(jobs2, [&] { run_batch({program, "batch", "--jsonl", "--jobs", "2"}, input); });
        best(plot2, [&] { run_batch({program, "batch", "--jsonl", "--jobs", "2"}, with_plot); });
        best(floor1, [&] { apply_loops(design, 1, lines); });
        best(jobs1, [&] { run_batch({program, "batch", "--jsonl", "--jobs", "1"}, input); });
    }
    std::filesystem::remove(input);
    std::filesystem::remove(with_plot);
    std::printf("batch --jsonl on %d noise designs (best of %d rounds, taken in turn)\n", lines,
                rounds);
    auto line = [&](const char* what, double seconds, const char* after) {
        std::printf("  %-36s %8.1f ms  %6.0f designs/s%s", what, seconds * 1e3, lines / seconds,
                    after);
    };
    line("two Apply loops (floor)", floor2, "\n");
    line("batch --jsonl --jobs 2", jobs2, "");
    std::printf("  (%.2fx the floor's speed, target >= 0.8x)\n", floor2 / jobs2);
    line("  the same, with \"plot\": \"noise\"", plot2, "");
    std::printf("  (%.2fx)\n", floor2 / plot2);
    line("one Apply loop", floor1, "\n");
    line("batch --jsonl --jobs 1", jobs1, "");
    std::printf("  (%.2fx)\n", floor1 / jobs1);
    return 0;
}
