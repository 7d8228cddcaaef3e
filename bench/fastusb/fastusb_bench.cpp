// How many requests per second the engine itself can move, with a simulated
// usbdevfs that completes every request the moment it is submitted. The
// baseline is the simulated kernel alone (one submit and one reap per
// request, no engine); the difference is the engine's own cost. A USB 2.0
// high-speed link needs about 3,000 requests of 16 KiB per second; the engine
// is meant to manage at least 1,000,000.
#include "fake_usb_dev_handle.h"
#include "fusb_devhandle_linux.h"
#include "fusb_ephandle_linux.h"
#include "fusb_urb.h"
#include "sim_usbdevfs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int fd = 3;
constexpr double target = 1e6;

// A device handle on an instantly completing simulated kernel.
struct rig {
    rig() : sim(fd), dev(udh.get(), sim) {
        sim.set_instant(true);
        sim.set_fill_input(false);
        sim.set_record_submissions(false);
    }
    fake_usb_dev_handle udh{fd};
    sim_usbdevfs sim;
    fusb_devhandle_linux dev;
};

void baseline_kernel_alone(benchmark::State& state) {
    sim_usbdevfs sim(fd);
    sim.set_instant(true);
    sim.set_fill_input(false);
    sim.set_record_submissions(false);
    usbdevfs_urb* urb = alloc_urb(nullptr, 512, 6, true, nullptr);
    usbdevfs_urb* reaped = nullptr;
    for (auto _ : state) {
        sim.ioctl(fd, USBDEVFS_SUBMITURB, urb);
        sim.ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped);
        benchmark::DoNotOptimize(reaped);
    }
    free_urb(urb);
    state.SetItemsProcessed(state.iterations());
}

// One write of `pieces` requests of 16 KiB per iteration, from 256 requests.
void write_requests(benchmark::State& state) {
    const int pieces = static_cast<int>(state.range(0));
    rig r;
    std::unique_ptr<fusb_ephandle> ep(r.dev.make_ephandle(2, false, 0, 0));
    ep->start();
    std::vector<unsigned char> data(static_cast<std::size_t>(pieces) * MAX_BLOCK_SIZE);
    const int n = static_cast<int>(data.size());
    for (auto _ : state)
        if (ep->write(data.data(), n) != n)
            state.SkipWithError("write failed");
    ep->wait_for_completion();
    ep->stop();
    state.SetItemsProcessed(state.iterations() * pieces);
    state.SetBytesProcessed(state.iterations() * n);
}

// One read of a whole request per iteration, from 256 requests of the given
// size; the copy out of the request is part of what is measured.
void read_requests(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    rig r;
    std::unique_ptr<fusb_ephandle> ep(r.dev.make_ephandle(6, true, block, 256));
    ep->start();
    std::vector<unsigned char> buf(static_cast<std::size_t>(block));
    for (auto _ : state) {
        if (ep->read(buf.data(), block) != block)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buf.data());
    }
    ep->stop();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * block);
}

BENCHMARK(baseline_kernel_alone);
BENCHMARK(write_requests)->Arg(1)->Arg(64);
BENCHMARK(read_requests)->Arg(512)->Arg(16384);

// Prints the usual table, then each figure against the target and the
// engine's own cost per request over the baseline.
class summary_reporter : public benchmark::ConsoleReporter {
  public:
    summary_reporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                d_rates[run.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = d_rates.find("baseline_kernel_alone");
        if (base == d_rates.end())
            return;
        std::printf("\nrequests per second (target %.0f), engine cost per request over the "
                    "simulated kernel alone (%.3g requests/s):\n",
                    target, base->second);
        for (const auto& [name, rate] : d_rates) {
            if (name == base->first)
                continue;
            std::printf("  %-22s %12.0f requests/s  %5.1fx target  %s  engine %+.1f ns/request, "
                        "%.2fx baseline time\n",
                        name.c_str(), rate, rate / target, rate >= target ? "met " : "MISSED",
                        1e9 / rate - 1e9 / base->second, base->second / rate);
        }
    }

  private:
    std::map<std::string, double> d_rates;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
