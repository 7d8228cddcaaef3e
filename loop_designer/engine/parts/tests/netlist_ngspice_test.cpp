// The exported netlist of every realisation, run in ngspice, against the
// engine's own analysis of the same circuit description: the transimpedance
// (complex) and each resistor's noise at the output. The parts are rounded to
// E12 and E24 so that no section sits at its designed ratios, and the
// temperature is not the default, so that .temp is exercised.
// Tolerance: 1e-6 relative error, worst case over the grid reported.
// ngspice's op-amps have a gain of 1e9 where the engine's are ideal,
// ngspice writes 9 significant digits, and its Boltzmann constant
// (1.38064852e-23 J/K) is the older value: the noise differs from ours by
// 1.8e-7 for that, the transimpedance by under 1e-8.
#include "engine/circuit/output_noise.h"
#include "engine/circuit/spice_netlist.h"
#include "engine/parts/eseries.h"
#include "engine/parts/filter_circuit.h"
#include "engine/parts/tests/realisation_cases.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace loop_engine::parts {
namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;
constexpr double tolerance = 1e-6;
constexpr double temp_k = 330.0;

bool have_ngspice() {
    return std::system("command -v ngspice > /dev/null 2>&1") == 0;
}

// A table written by ngspice's wrdata with wr_vecnames and wr_singlescale:
// a header of names, then rows of numbers. A complex vector has two columns
// (real, imaginary) under the same name twice.
struct table {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;

    std::vector<double> column(const std::string& name, int occurrence = 0) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name && occurrence-- == 0) {
                std::vector<double> out;
                for (const auto& r : rows)
                    out.push_back(r.at(i));
                return out;
            }
        }
        ADD_FAILURE() << "ngspice wrote no column " << name;
        return std::vector<double>(rows.size(), NAN);
    }
};

table read_table(const fs::path& path) {
    std::ifstream in(path);
    table t;
    std::string line;
    std::getline(in, line);
    std::istringstream header(line);
    for (std::string name; header >> name;)
        t.names.push_back(name);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<double> values;
        for (double v; row >> v;)
            values.push_back(v);
        if (!values.empty())
            t.rows.push_back(values);
    }
    return t;
}

realisation rounded(realisation r) {
    for (std::size_t i = 0; i < part_count; ++i) {
        const auto id = static_cast<part_id>(i);
        if (r.parts.present[i])
            r.parts.value[i] =
                round_to_series(r.parts.value[i], is_capacitor(id) ? e_series::E12 : e_series::E24);
    }
    return r;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class NetlistInNgspice : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_ngspice())
            GTEST_SKIP() << "ngspice is not installed";
        char templ[] = "/tmp/netlist_ngspice_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(NetlistInNgspice, TransimpedanceAndResistorNoiseMatchTheEngine) {
    const double f_start = testing::fo / 1000.0;
    const double f_stop = testing::fo * 1000.0;
    const int per_decade = 5;
    int run = 0;
    for (const auto& c : testing::cases()) {
        SCOPED_TRACE(c.what);
        const auto exact = realise(c.v, c.n, c.type, c.topo, c.gains, c.free, c.f3);
        ASSERT_TRUE(exact) << exact.error;
        const auto circ = filter_circuit(rounded(*exact), c.topo);

        // The exported netlist, with a control block that writes its results.
        std::string text =
            circuits::spice_netlist(circ, {c.what, temp_k, f_start, f_stop, per_decade});
        const std::string stem = "case" + std::to_string(run++);
        const fs::path ac = dir_ / (stem + "_ac.txt");
        const fs::path noise = dir_ / (stem + "_noise.txt");
        const std::string control = ".control\nrun\nset wr_singlescale\nset wr_vecnames\n"
                                    "setplot ac1\nwrdata " +
                                    ac.string() + " v(" + circ.nodes[std::size_t(circ.output)] +
                                    ")\nsetplot noise1\nwrdata " + noise.string() +
                                    " all\n.endc\n.end\n";
        ASSERT_EQ(text.substr(text.size() - 5), ".end\n");
        text.replace(text.size() - 5, 5, control);
        const fs::path cir = dir_ / (stem + ".cir");
        std::ofstream(cir) << text;
        const std::string command =
            "ngspice -b " + cir.string() + " > " + (dir_ / (stem + ".log")).string() + " 2>&1";
        // In batch mode ngspice exits with 1 when a netlist has no .print
        // line, whatever its control block did: the tables it wrote are the
        // result.
        ASSERT_NE(std::system(command.c_str()), -1);

        const table ac_table = read_table(ac);
        const table noise_table = read_table(noise);
        ASSERT_EQ(ac_table.rows.size(), std::size_t(6 * per_decade + 1)) << text;
        ASSERT_EQ(noise_table.rows.size(), ac_table.rows.size());
        const auto f = ac_table.column("frequency");
        const auto engine = circuits::output_response_over(circ, f, {temp_k, 0.0, 0.0});

        const std::string out = "v(" + circ.nodes[std::size_t(circ.output)] + ")";
        const auto re = ac_table.column(out, 0);
        const auto im = ac_table.column(out, 1);
        double worst_z = 0.0;
        for (std::size_t i = 0; i < f.size(); ++i)
            worst_z = std::max(worst_z, std::abs(cplx(re[i], im[i]) - engine.drive[i]) /
                                            std::abs(engine.drive[i]));
        EXPECT_LT(worst_z, tolerance) << "transimpedance";

        std::vector<double> total(f.size(), 0.0);
        for (const auto& source : engine.sources) {
            const auto spice = noise_table.column("onoise_" + lower(source.name));
            double worst = 0.0;
            for (std::size_t i = 0; i < f.size(); ++i) {
                const double v = std::sqrt(source.density[i]);
                worst = std::max(worst, std::abs(spice[i] - v) / v);
                total[i] += source.density[i];
            }
            EXPECT_LT(worst, tolerance) << source.name;
        }
        const auto spice_total = noise_table.column("onoise_spectrum");
        double worst_total = 0.0;
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (total[i] == 0.0) {
                EXPECT_EQ(spice_total[i], 0.0);
                continue;
            }
            worst_total = std::max(worst_total, std::abs(spice_total[i] - std::sqrt(total[i])) /
                                                    std::sqrt(total[i]));
        }
        EXPECT_LT(worst_total, tolerance) << "all resistors";
    }
}

} // namespace
} // namespace loop_engine::parts
