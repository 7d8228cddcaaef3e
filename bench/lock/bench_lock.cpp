// Reference periods simulated per second for an order-3 active loop (an
// integrator and a Sallen-Key section: three capacitors, three states),
// through a channel jump that slips cycles and then in lock. Target: at
// least a million periods a second on one core.
//
// Baseline, measured in the same run: one step x <- Phi x + gamma of a
// fixed-size 3-state model, the least a time-stepping simulator does per
// step. The ratio says how many such steps one simulated period costs (a
// period holds two to four events, each with its root refinement).
// Figures are processor time, best of runs.
//
// Second, the transient of ten million periods written through the block
// format's writer, against the floor: the same bytes written from one
// ready buffer in 2 MiB writes to the same folder (wall time, best of runs;
// the page cache absorbs both, so this is the writer's own cost at the
// speed the file system takes data).
#include "bench/cpu_timing.h"
#include "bench/quiet_sink.h"
#include "engine/lock/lock_from_parts.h"
#include "engine/parts/parts.h"
#include "engine/synthesis.h"

#include "block_writer.h"

#include <Eigen/Dense>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <algorithm>
#include <cstdio>

using namespace loop_engine;
using namespace loop_engine::parts;

namespace {

struct counting : lock::lock_observer {
    double last = 0.0;
    void period(const lock::period_row& r) override { last = r.f_avg; }
};

// Ten million rows of TIME, FOUT, VTUNE, PHERR through the writer, and the
// same number of bytes written plainly. Returns 1 when a file cannot be
// written.
int file_figures() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp ? tmp : "/tmp";
    const std::string path = folder + "/bench_lock_transient.tr0";
    constexpr std::size_t rows = 10'000'000;
    std::size_t bytes = 0;
    const double t_writer = bench::best_wall_seconds(3, [&] {
        vortan::waveform::block_writer w(path, {"TIME", "FOUT", "VTUNE", "PHERR"});
        double row[4] = {0.0, 2.5e9, 1.0, 0.0};
        for (std::size_t k = 0; k < rows; ++k) {
            row[0] = static_cast<double>(k) * 4e-8;
            row[3] = static_cast<double>(k & 1023);
            w.write_row(row);
        }
        w.finish();
        bytes = static_cast<std::size_t>(std::filesystem::file_size(path));
    });
    std::vector<unsigned char> block(2u << 20, 0x5a);
    const double t_floor = bench::best_wall_seconds(3, [&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::size_t done = 0; done < bytes;) {
            const std::size_t n = std::min(block.size(), bytes - done);
            if (::write(fd, block.data(), n) != static_cast<ssize_t>(n))
                std::abort();
            done += n;
        }
        ::close(fd);
    });
    ::unlink(path.c_str());
    const double mib = static_cast<double>(bytes) / (1u << 20);
    std::printf("transient file, %zu rows (%.0f MiB) in %s: writer %.3f s (%.0f MiB/s), plain "
                "writes %.3f s (%.0f MiB/s), ratio %.2f\n",
                rows, mib, folder.c_str(), t_writer, mib / t_writer, t_floor, mib / t_floor,
                t_writer / t_floor);
    return 0;
}

} // namespace

int main() {
    constexpr double fo = 100e3;
    constexpr double f_ref = 25e6;
    bench::quiet_sink sink;
    parts_design d;
    d.n = 3;
    d.type = 2;
    d.fo = fo;
    const auto para = form_parasitic_functions(fo, d.parasitics, first_parasitic_values, sink);
    d.values = *calc_open_loop_values(fo, 0.1, 3, 2, filter_shape::butter, para.para_zeros,
                                      para.para_poles, 0.5, 40.0, sink);
    parts_inputs in;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.N = 100.0;
    const auto parts = compute_parts(d, in);
    if (!parts) {
        std::printf("refused: %s\n", parts.error.c_str());
        return 1;
    }
    std::string why;
    const auto filter = lock::rounded_filter(*parts, in.topo, why);
    if (!filter) {
        std::printf("refused: %s\n", why.c_str());
        return 1;
    }

    const std::size_t periods = 2'000'000;
    lock::lock_request request;
    request.step_hz = 40e6; // a jump that slips cycles, then a long stretch in lock
    request.sim_time = static_cast<double>(periods) / f_ref;
    const auto inputs = lock::simulation_inputs(*parts, in, f_ref, request, why);
    counting obs;
    std::optional<lock::lock_summary> summary;
    const double t_sim = bench::best_cpu_seconds(5, [&] {
        summary = lock::simulate_lock(*filter, *inputs, obs, why);
        bench::sink_value = obs.last;
    });
    if (!summary) {
        std::printf("refused: %s\n", why.c_str());
        return 1;
    }

    // The baseline: a step matrix and input of the same model over one
    // period (its values do not change the cost of the step).
    const Eigen::Matrix3d A = filter->A;
    const Eigen::Matrix3d P = Eigen::Matrix3d::Identity() + A / f_ref;
    const Eigen::Vector3d gamma = filter->B / f_ref * 1e-6;
    Eigen::Vector3d x = Eigen::Vector3d::Constant(1.0);
    const std::size_t steps = 20'000'000;
    const double t_step = bench::best_cpu_seconds(5, [&] {
        for (std::size_t i = 0; i < steps; ++i)
            x = P * x + gamma;
        bench::sink_value = x(0);
    });

    const double per_period = t_sim / static_cast<double>(periods);
    const double per_step = t_step / static_cast<double>(steps);
    std::printf("order-3 active loop, %zu periods, step %.3g Hz: %zu slips, lock %s\n", periods,
                request.step_hz, summary->cycle_slips,
                summary->lock_time_s ? std::to_string(*summary->lock_time_s).c_str()
                                     : summary->lock_error.c_str());
    std::printf("simulation: %.1f ns per period, %.3g periods/s (target >= 1e6)\n",
                per_period * 1e9, 1.0 / per_period);
    std::printf("baseline: one 3-state matrix-vector step %.2f ns\n", per_step * 1e9);
    std::printf("ratio: one period costs %.1f matrix-vector steps\n", per_period / per_step);
    return file_figures();
}
