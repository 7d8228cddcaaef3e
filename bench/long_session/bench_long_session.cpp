// Long sessions of loop_designer without a display: 10,000 Applies of a
// sweep design (alterations of K and fp, 25 transfer cases) in one headless
// program, then 10,000 Opens of the saved design. Prints the resident memory
// after the first 100 and every 2,000, and the change at the end; target:
// within 5 % of the 100th (no growth per Apply or Open). The baseline,
// measured in the same run, is the same loop doing nothing but reading the
// memory figure.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/file_callbacks.h"
#include "runtime/headless_services.h"
#include "window/pll_gui.h"

using namespace loop_window;
using loop_runtime::headless_services;
using loop_runtime::service_event;

namespace {

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

double run_loop(const char* what, int calls, const std::function<void()>& call) {
    std::vector<long> marks;
    long first = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= calls; ++i) {
        call();
        if (i == 100)
            first = resident_kib();
        if (i % 2000 == 0)
            marks.push_back(resident_kib());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long last = resident_kib();
    const double change = 100.0 * double(last - first) / double(first);
    std::printf("%-40s %6d calls %7.1f s   RSS after 100: %7ld KiB   at the end: %7ld KiB   "
                "change %+6.2f %%  %s\n",
                what, calls, seconds, first, last, change,
                std::fabs(change) <= 5 ? "(within 5 %)" : "(OUTSIDE 5 %)");
    std::printf("%40s   every 2,000:", "");
    for (long m : marks)
        std::printf(" %ld", m);
    std::printf(" KiB\n");
    return change;
}

} // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("bench_long_session_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "MatlabGui");

    headless_services svc;
    runtime rt{svc};
    pll_gui_program program{rt};
    loop_files::define_file_callbacks(program);
    rt.set_environment([home](const std::string& n) -> std::optional<std::string> {
        if (n == "VORTANSHAREDHOME")
            return home.string();
        return std::nullopt;
    });
    handle fig = program.start();
    pll_handles hs = rt.guidata<pll_handles>(fig);
    const std::string five = "-0.1 -0.05 0.05 0.1";
    for (const auto& [tag, text] : std::vector<std::pair<std::string, std::string>>{
             {"fo_value", "1e6"}, {"alter_k_value", five}, {"alter_fp_value", five}})
        rt.set_string(hs.control(tag), text);
    hs.pll_plot_type = "transfer";
    hs.pll_order = 3;
    store(rt, fig, hs);

    std::printf("Long session of one headless loop_designer (target: end within 5 %% of the "
                "100th call)\n");
    run_loop("baseline: the loop alone", calls, [] {});
    run_loop("Apply, 25-case transfer sweep", calls, [&] {
        rt.dispatch("apply_Callback", hs.apply);
        svc.take_events();
    });
    const std::filesystem::path design = home / "sweep.mat";
    svc.answer_file({false, design.filename().string(), home.string(), 0});
    rt.dispatch("saveas_Callback", hs.control("saveas"));
    run_loop("Open of the saved design", calls, [&] {
        svc.answer_file({false, design.filename().string(), home.string(), 0});
        rt.dispatch("open_Callback", hs.control("open"));
        svc.take_events();
    });
    std::printf("objects on the plot axes: %zu; console lines left: %zu\n",
                rt.get(rt.guidata<pll_handles>(fig).axes1).children.size(),
                svc.events_of(service_event::kind::console).size());
    std::filesystem::remove_all(home);
    return 0;
}
