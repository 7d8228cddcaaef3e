// rawwave_lib against real ngspice output. Each case runs ngspice in batch
// mode twice on a small netlist carried here: once writing the binary raw
// file that the library loads, once writing the same run as an ASCII raw
// file (SPICE_ASCIIRAWFILE=1) that this test parses on its own as the
// reference.
//
// Tolerance: ngspice prints ASCII values with 16 significant digits, one
// short of a double's round trip, so a value may differ from the binary one
// by its printing: relative error at most 1e-15 (absolute 1e-300 near zero).
// The imaginary part of an AC file's frequency is not meaningful and is never
// compared.
#include "rawwave_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double relative_tolerance = 1e-15;
constexpr double absolute_floor = 1e-300;

struct ascii_plot {
    std::string plotname;
    bool complex = false;
    std::vector<std::string> names;
    // values[variable][point]; imag is empty for a real plot.
    std::vector<std::vector<double>> real, imag;
};

// strtod returns a result even for numbers too small for a normal double, where std::stod may
// throw out_of_range and end the test.
double parse_number(const std::string& s) {
    return std::strtod(s.c_str(), nullptr);
}

// Reads every plot of an ASCII raw file.
std::vector<ascii_plot> read_ascii_raw(const fs::path& path) {
    std::ifstream in(path);
    std::vector<ascii_plot> plots;
    std::string line;
    int vars = 0, points = 0;
    // The file is read line by line, and each known header line sets state for those after it.
    // "Plotname: " opens a new plot that the later branches reach through plots.back(), and the
    // two counts must have been read before "Variables:" and "Values:" use them. Lines that match
    // no branch, such as the title, are passed over.
    while (std::getline(in, line)) {
        if (line.rfind("Plotname: ", 0) == 0) {
            plots.emplace_back();
            // The offset is the length of the prefix, here 10 characters, and likewise 15 and 12
            // for the two counts below.
            plots.back().plotname = line.substr(10);
        } else if (line.rfind("Flags: ", 0) == 0) {
            plots.back().complex = line.find("complex") != std::string::npos;
        } else if (line.rfind("No. Variables: ", 0) == 0) {
            vars = std::stoi(line.substr(15));
        } else if (line.rfind("No. Points: ", 0) == 0) {
            points = std::stoi(line.substr(12));
        } else if (line == "Variables:") {
            // The count is tested before getline, so the loop stops without taking the line after
            // the last variable, which the outer loop still has to see.
            for (int i = 0; i < vars && std::getline(in, line); ++i) {
                std::istringstream fields(line);
                int index;
                std::string name;
                fields >> index >> name;
                plots.back().names.push_back(name);
            }
        } else if (line == "Values:") {
            ascii_plot& p = plots.back();
            p.real.assign(vars, {});
            // A real plot gets no imaginary columns at all, while a complex one gets one for each
            // variable.
            p.imag.assign(p.complex ? vars : 0, {});
            for (int pt = 0; pt < points; ++pt) {
                // Each variable of a point has a line to itself, and only the first of them begins
                // with the point's number.
                for (int v = 0; v < vars && std::getline(in, line); ++v) {
                    std::istringstream fields(line);
                    std::string field;
                    if (v == 0)
                        fields >> field; // the point's number
                    fields >> field;
                    // A complex value is written as real,imaginary. In a real plot there is no
                    // comma, find returns npos, and substr(0, npos) then takes the whole field.
                    const auto comma = field.find(',');
                    p.real[v].push_back(parse_number(field.substr(0, comma)));
                    if (p.complex)
                        p.imag[v].push_back(parse_number(field.substr(comma + 1)));
                }
            }
        }
    }
    return plots;
}

// Only the exit status matters, so the output is thrown away.
bool ngspice_available() {
    return std::system("ngspice --version >/dev/null 2>&1") == 0;
}

// Worst relative error between two series, for the failure report.
struct comparison {
    double worst = 0;
    std::size_t at = 0;
};

// Walks the reference series, so got must hold at least as many values as want. If all values
// agree, the result is an error of 0 at index 0.
comparison compare(const std::vector<double>& got, const std::vector<double>& want) {
    comparison c;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Dividing by the larger magnitude makes the measure the same whichever side is larger: 2
        // against 2.5 gives 0.5 / 2.5 = 0.2. The floor keeps the divisor above zero when both
        // values are 0.
        const double scale = std::max({std::fabs(want[i]), std::fabs(got[i]), absolute_floor});
        const double err = std::fabs(got[i] - want[i]) / scale;
        if (err > c.worst) {
            c.worst = err;
            c.at = i;
        }
    }
    return c;
}

// One circuit together with what the library must report for it. The names are in file order,
// since they are compared with the listing as a whole.
struct ngspice_case {
    const char* name;
    const char* netlist;
    const char* plotname; // the plot the library must choose
    int analysis_type;
    int operating_point_flag;
    std::vector<std::string> names; // after the naming rules
};

// SPICE takes the first line of a netlist as its title, so each one starts with a line of plain
// text. The DC cases show the first variable named after the kind of source swept, VOLTAGE for v1
// and CURRENT for i1. op_then_transient produces two plots, and the transient is the one expected.
const ngspice_case cases[] = {
    {"transient",
     "transient with a device quantity\n"
     "v1 in 0 pulse(0 1 0 1n 1n 5n 10n)\n"
     "r1 in out 1k\n"
     "c1 out 0 1p\n"
     "m1 out in 0 0 nm\n"
     ".model nm nmos level=1\n"
     ".save v(in) v(out) i(v1) @m1[id]\n"
     ".tran 1n 20n\n"
     ".end\n",
     "Transient Analysis",
     0,
     0,
     {"TIME", "in", "out", "i_v1", "i_@m1[id]"}},
    {"ac",
     "ac analysis\n"
     "v1 in 0 dc 0 ac 1\n"
     "r1 in out 1k\n"
     "c1 out 0 1n\n"
     ".ac dec 5 1k 1meg\n"
     ".end\n",
     "AC Analysis",
     1,
     0,
     {"FREQUENCY", "in", "out", "i_v1"}},
    {"nested_dc",
     "nested dc sweep\n"
     "v1 a 0 1\n"
     "i1 0 b 1m\n"
     "r1 a b 1k\n"
     "r2 b 0 2k\n"
     ".dc v1 0 1 0.5 i1 0 2m 1m\n"
     ".end\n",
     "DC transfer characteristic",
     2,
     0,
     {"VOLTAGE", "a", "b", "i_v1"}},
    {"dc_current_sweep",
     "dc current sweep\n"
     "i1 0 b 1m\n"
     "r2 b 0 2k\n"
     ".dc i1 0 2m 0.5m\n"
     ".end\n",
     "DC transfer characteristic",
     2,
     0,
     {"CURRENT", "b"}},
    {"operating_point",
     "operating point alone\n"
     "v1 a 0 1\n"
     "r1 a b 1k\n"
     "r2 b 0 2k\n"
     ".op\n"
     ".end\n",
     "Operating Point",
     3,
     1,
     {"VOLTAGE", "b", "i_v1"}},
    {"op_then_transient",
     "operating point then transient\n"
     "v1 a 0 sin(0 1 1meg)\n"
     "r1 a b 1k\n"
     "c1 b 0 1n\n"
     ".op\n"
     ".tran 0.1u 2u\n"
     ".end\n",
     "Transient Analysis",
     0,
     0,
     {"TIME", "a", "b", "i_v1"}},
    {"noise",
     "noise analysis\n"
     "v1 in 0 dc 0 ac 1\n"
     "r1 in out 1k\n"
     "c1 out 0 1n\n"
     ".noise v(out) v1 dec 2 1k 100k\n"
     ".end\n",
     "Noise Spectral Density Curves",
     4,
     0,
     {"FREQUENCY", "onoise_spectrum", "inoise_spectrum"}},
};

// Each case gets its own directory and an empty store. Without ngspice the cases are skipped, not
// failed.
class RawwaveNgspice : public ::testing::TestWithParam<ngspice_case> {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, but TearDown is still called.
        if (!ngspice_available())
            GTEST_SKIP() << "ngspice is not installed";
        char tmpl[] = "/tmp/rawwave_ngspice_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        initialize();
    }
    void TearDown() override {
        initialize();
        // dir is empty when SetUp ended before the directory was made, and then there is nothing
        // to remove.
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // Runs ngspice on the netlist, writing the raw file in the given form.
    void run_ngspice(const std::string& netlist, const char* raw, bool ascii) {
        const fs::path cir = dir / "circuit.cir";
        // The temporary stream is closed at the end of this statement, so the whole netlist is on
        // disk before ngspice opens it.
        std::ofstream(cir) << netlist;
        // The variable is set for this one command only, so the binary run is not affected by it.
        // Each run logs to a file named after its raw file, such as binary.raw.log.
        const std::string cmd = std::string("cd '") + dir.string() + "' && " +
                                (ascii ? "SPICE_ASCIIRAWFILE=1 " : "") + "ngspice -b -r " + raw +
                                " circuit.cir >" + raw + ".log 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // A zero exit status alone does not show that the raw file was written.
        ASSERT_TRUE(fs::exists(dir / raw)) << raw;
    }

    fs::path dir;
};

TEST_P(RawwaveNgspice, LoadsWhatNgspiceWroteWithTheRightNamesAndValues) {
    const ngspice_case& c = GetParam();
    run_ngspice(c.netlist, "binary.raw", false);
    run_ngspice(c.netlist, "ascii.raw", true);
    const auto plots = read_ascii_raw(dir / "ascii.raw");
    // The ASCII file may hold several plots while the library loads just one, so the reference is
    // picked by the plot name the case expects.
    const auto chosen = std::find_if(plots.begin(), plots.end(),
                                     [&](const ascii_plot& p) { return p.plotname == c.plotname; });
    ASSERT_NE(chosen, plots.end()) << "ngspice wrote no plot " << c.plotname;
    const ascii_plot& want = *chosen;
    const int n = static_cast<int>(want.names.size());
    const int points = static_cast<int>(want.real[0].size());

    // The record points into this string, so it has to live until the last fetch.
    const std::string path = (dir / "binary.raw").string();
    sig_file_info info{};
    info.filename = path.c_str();
    char error[RAWWAVE_ERROR_BUFFER_SIZE];
    ASSERT_EQ(pullwave(&info, error), 0) << error;
    EXPECT_STREQ(error, "NULL");
    EXPECT_EQ(info.num_sigs, n);
    EXPECT_EQ(info.num_samples, points);
    EXPECT_EQ(info.complex_data_flag, want.complex ? 1 : 0);
    // A complex file keeps the frequency as one value and the others as two: the ac case has 4
    // variables and so 2 * 4 - 1 = 7 values per point.
    EXPECT_EQ(info.num_sig_vals, want.complex ? 2 * n - 1 : n);
    EXPECT_EQ(info.analysis_type, c.analysis_type);
    EXPECT_EQ(info.operating_point_flag, c.operating_point_flag);

    std::vector<std::string> listed;
    char name[RAWWAVE_NAME_BUFFER_SIZE];
    reset_cur_sig_count();
    // The loop also ends if lssig fails, and the shortened list then differs from the expected
    // names.
    while (lssig(&info, name, error) == 0 && std::strcmp(name, "NULL") != 0)
        listed.emplace_back(name);
    EXPECT_EQ(listed, c.names);
    // This has to stop the test, because the loop below indexes listed up to n.
    ASSERT_EQ(static_cast<int>(listed.size()), n);

    std::vector<double> re(points), im(points);
    for (int v = 0; v < n; ++v) {
        SCOPED_TRACE(listed[v] + " (listed by ngspice as " + want.names[v] + ")");
        // Variable 0 of a complex plot is the frequency, so it goes through the real fetch and its
        // imaginary part is left alone.
        if (want.complex && v > 0) {
            ASSERT_EQ(evalsig_complex(&info, listed[v].c_str(), re.data(), im.data(), error), 0)
                << error;
            const comparison ci = compare(im, want.imag[v]);
            EXPECT_LE(ci.worst, relative_tolerance) << "imaginary part at point " << ci.at << ": "
                                                    << im[ci.at] << " vs " << want.imag[v][ci.at];
        } else {
            ASSERT_EQ(evalsig(&info, listed[v].c_str(), re.data(), error), 0) << error;
        }
        // Both branches leave the real part in re, so this one comparison serves real and complex
        // variables alike.
        const comparison cr = compare(re, want.real[v]);
        EXPECT_LE(cr.worst, relative_tolerance)
            << "point " << cr.at << ": " << re[cr.at] << " vs " << want.real[v][cr.at];
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Analyses, RawwaveNgspice, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
