// Writes the transient of a real lock simulation for the readers' tests:
// lock_transient_writer OUT. A 25 MHz reference, N = 100, an order-3 active
// loop of 100 kHz jumping 40 MHz (slips included), every pump edge traced.
// OUT.rows holds the same rows as raw little-endian doubles, row-major, as
// the simulation handed them out: what each reader must give back exactly.
#include "engine/synthesis.h"
#include "files/transient_file.h"

#include <cstdio>
#include <vector>

using namespace loop_engine;

namespace {

struct quiet_sink : dialog_sink {
    void error_dialog(const std::string&, const std::string&) override {}
    void console_line(const std::string&) override {}
};

struct all_rows : lock::lock_observer {
    std::vector<double> values;
    void period(const lock::period_row& r) override {
        values.insert(values.end(), {r.t_end, r.f_avg, r.v_end, r.phase_error});
    }
    bool edges() const override { return true; }
    void edge(const lock::edge_row& r) override {
        values.insert(values.end(), {r.t, r.f, r.v, r.phase_error});
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lock_transient_writer OUT\n");
        return 2;
    }
    constexpr double fo = 100e3;
    quiet_sink sink;
    parts::parts_design d;
    d.n = 3;
    d.fo = fo;
    const auto para = form_parasitic_functions(fo, d.parasitics, first_parasitic_values, sink);
    d.values = *calc_open_loop_values(fo, 0.1, 3, 2, filter_shape::butter, para.para_zeros,
                                      para.para_poles, 0.5, 40.0, sink);
    parts::parts_inputs in;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.N = 100.0;
    const auto r = parts::compute_parts(d, in);
    if (!r) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 1;
    }
    lock::lock_request request;
    request.step_hz = 40e6;
    request.sim_time = 3000 / 25e6;
    all_rows rows;
    const auto run = loop_files::simulate_to_transient(*r, in, 25e6, request, argv[1], true, &rows);
    if (!run.error.empty()) {
        std::fprintf(stderr, "%s\n", run.error.c_str());
        return 1;
    }
    const std::string raw = std::string(argv[1]) + ".rows";
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    if (!f || std::fwrite(rows.values.data(), sizeof(double), rows.values.size(), f) !=
                  rows.values.size())
        return 1;
    return std::fclose(f) == 0 ? 0 : 1;
}
