// The noise budget and the netlist of batch runs: the keys of a noise run
// with parts, their consistency with the plot's own jitter, --netlist and
// its refusals, and the VCO table reader's refusals. Tolerances are relative
// errors.
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "files/batch.h"
#include "files/vco_table_file.h"
#include "files_fixture.h"

namespace files_test {
namespace {

// Holds a saved type 2 design and the outcome of the latest batch run. report and err are
// overwritten by the next run, so a reference into report must not be used after it; copy a value
// that is to be compared across runs.
class batch_budget : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        ::setenv("VORTANSHAREDHOME", home.c_str(), 1);
        set(noise_design);
        set({{"pll_type", 2.0}, {"fz_over_fo_value", "0.25"}});
        // The answer is queued before the menu command, which asks for the file name while it
        // runs. The zero at a quarter of fo puts fz at 250 kHz for the 1 MHz design.
        answer(dir / "type2.mat");
        menu("saveas");
        design = (dir / "type2.mat").string();
    }
    int run(std::vector<std::string> args) {
        std::istringstream in;
        std::ostringstream out, e;
        const int status = loop_files::batch_main(args, in, out, e);
        // A refused run prints nothing, and parsing an empty text would throw; report becomes null
        // instead, which the netlist test checks.
        report = out.str().empty() ? nullptr : nlohmann::ordered_json::parse(out.str());
        err = e.str();
        return status;
    }
    std::string design;
    nlohmann::ordered_json report;
    std::string err;
};

// Levels in dB cannot be added, so each is turned into a power first: two sources of -100 dB sum
// to 2e-10, or about -96.99 dB. i is a place on the frequency axis that the curves share.
double power_sum(const nlohmann::ordered_json& sources, std::size_t i) {
    double sum = 0.0;
    for (const auto& [name, curve] : sources.items())
        sum += std::pow(10.0, curve[i].get<double>() / 10.0);
    return sum;
}

TEST_F(batch_budget, a_noise_run_with_parts_reports_the_budget_of_the_built_loop) {
    ASSERT_EQ(run({design, "--plot", "noise", "--set", "icp=1e-3", "--set", "kv=30e6"}),
              loop_files::batch_ok)
        << err;
    const auto& b = report["noise_budget"];
    ASSERT_TRUE(b.is_object()) << report["parts_error"];
    std::vector<std::string> names;
    for (const auto& [name, curve] : b["sources"].items()) {
        names.push_back(name);
        EXPECT_EQ(curve.size(), b["f"].size()) << name;
    }
    // The plot's two sources, then each resistor of the order-2 filter.
    EXPECT_EQ(names, (std::vector<std::string>{"detector", "vco", "R2"}));
    ASSERT_EQ(b["f"].size(), 1000u);
    // Steps of 111 visit ten points from index 0 to 999, both ends of the curve included.
    // Comparing powers as a ratio makes 1e-9 a relative error whatever the level.
    for (std::size_t i = 0; i < 1000; i += 111)
        EXPECT_LT(std::abs(power_sum(b["sources"], i) /
                               std::pow(10.0, b["total"][i].get<double>() / 10.0) -
                           1.0),
                  1e-9);
    double shares = 0.0;
    for (const auto& [name, share] : b["shares"].items())
        shares += share.get<double>();
    // Shares are fractions of the whole, so they add up to 1 and not to 100.
    EXPECT_NEAR(shares, 1.0, 1e-12);
    // One case, over the plot's own band: the extremes are the nominal
    // budget's, and the parts can only add to the plot's jitter.
    EXPECT_EQ(report["budget_jitter_min"], b["jitter_fs"]);
    EXPECT_EQ(report["budget_jitter_max"], b["jitter_fs"]);
    // The resistor's noise comes on top of the detector and VCO noise that the plot counts, so the
    // budget can equal the plot's jitter or exceed it, but not fall below.
    EXPECT_GE(b["jitter_fs"].get<double>(), report["jitter_min"].get<double>());
    const double two_pi = 2 * std::acos(-1.0);
    const double phase = b["phase_error_deg"].get<double>() * two_pi / 360.0;
    // Turns the phase error into time at the 1 GHz output: 0.36 degrees is a thousandth of a
    // cycle, 1e-12 s, and so 1000 fs.
    EXPECT_LT(std::abs(phase / two_pi / 1e9 * 1e15 / b["jitter_fs"].get<double>() - 1.0), 1e-12);

    // Any other plot has no budget; nor has a run without parts.
    ASSERT_EQ(run({design, "--plot", "step", "--set", "icp=1e-3", "--set", "kv=30e6"}),
              loop_files::batch_ok);
    EXPECT_TRUE(report["noise_budget"].is_null());
    EXPECT_TRUE(report["budget_jitter_min"].is_null());
    ASSERT_EQ(run({design, "--plot", "noise"}), loop_files::batch_ok);
    // Two kinds of absence: with the parts inputs given, a plot other than noise has the key with
    // null; without them the key is left out.
    EXPECT_FALSE(report.contains("noise_budget"));
}

TEST_F(batch_budget, netlist_holds_the_rounded_parts_and_is_refused_without_them) {
    const auto path = dir / "filter.cir";
    ASSERT_EQ(run({design, "--plot", "noise", "--set", "icp=1e-3", "--set", "kv=30e6", "--netlist",
                   path.string()}),
              loop_files::batch_ok)
        << err;
    const std::string text = read_file(path);
    EXPECT_EQ(text.rfind("* loop filter as built: type 2, order 2, active", 0), 0u) << text;
    for (const auto& [name, value] : report["parts_rounded"].items()) {
        // "NAME node node value", the value with every digit.
        const auto at = text.find("\n" + name + " ");
        ASSERT_NE(at, std::string::npos) << name;
        // at is the place of the newline before the name, so the line starts one further on and
        // ends before the next newline. Searching for newline, name and space keeps a name from
        // matching inside a longer one.
        std::istringstream line(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
        std::string part, a, b;
        double v = 0.0;
        line >> part >> a >> b >> v;
        // Exact equality holds only if the netlist prints enough digits for the double to be read
        // back unchanged.
        EXPECT_EQ(v, value.get<double>()) << name;
    }
    EXPECT_NE(text.find("\nIcp cp 0 DC 0 AC 1\n"), std::string::npos); // inverted pump
    EXPECT_NE(text.find("\n.noise v(vt) Icp dec 100 100000 100000000 1\n"), std::string::npos)
        << text;

    // Without parts there is nothing to write, and what was there stays.
    write_file(path, "kept");
    // Neither icp nor kv is given, so no parts are computed. The design itself is good, yet the
    // run is refused without a report because the file asked for cannot be made.
    EXPECT_EQ(run({design, "--plot", "noise", "--netlist", path.string()}),
              loop_files::batch_cannot_run);
    EXPECT_NE(err.find("--netlist " + path.string() + ": there are no parts"), std::string::npos)
        << err;
    EXPECT_TRUE(report.is_null());
    EXPECT_EQ(read_file(path), "kept");
}

TEST_F(batch_budget, the_budget_inputs_are_set_like_the_other_parts_inputs) {
    const std::vector<std::string> parts{design,     "--plot", "noise",  "--set",
                                         "icp=1e-3", "--set",  "kv=30e6"};
    ASSERT_EQ(run(parts), loop_files::batch_ok) << err;
    // Copied out as a number, since the run with the added inputs replaces report.
    const double r2_at_300 = report["noise_budget"]["sources"]["R2"][500];
    const auto table = dir / "vco.txt";
    write_file(table, "# measured\n1e4, -90\n1e6 -135\n");
    auto more = parts;
    // Six inputs bring four new sources: opamp_en and opamp_in both belong to U1, and temp_k adds
    // none but raises R2.
    for (const std::string& set : std::vector<std::string>{
             "temp_k=600", "opamp_en=5e-9", "opamp_in=1e-12", "ref_noise=-150 1e3",
             "pll_fom=-225 -120", "vco_table=" + table.string()})
        more.insert(more.end(), {"--set", set});
    ASSERT_EQ(run(more), loop_files::batch_ok) << err;
    const auto& b = report["noise_budget"];
    std::vector<std::string> names;
    for (const auto& [name, curve] : b["sources"].items())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"detector", "vco", "R2", "U1", "reference",
                                               "pll_fom", "vco_table"}));
    // 4kTR: twice the temperature, 3.01 dB more.
    EXPECT_NEAR(b["sources"]["R2"][500].get<double>() - r2_at_300, 10 * std::log10(2.0), 1e-9);

    // The third row goes back from 1e6 to 1e5. The table is read when the input is set, so the run
    // ends before any report.
    write_file(table, "1e4 -90\n1e6 -135\n1e5 -120\n");
    EXPECT_EQ(run({design, "--set", "vco_table=" + table.string()}), loop_files::batch_cannot_run);
    EXPECT_NE(err.find("vco_table: \"" + table.string() +
                       "\" cannot be used: line 3: offset 1e5 Hz does not increase"),
              std::string::npos)
        << err;
    // The flicker figure may be left out, but when a second word is there it has to be a number.
    EXPECT_EQ(run({design, "--set", "pll_fom=-225 low"}), loop_files::batch_cannot_run);
    EXPECT_NE(err.find("pll_fom: \"-225 low\" is not \"FOM [flicker]\""), std::string::npos) << err;
}

TEST(vco_table_file, reads_rows_and_refuses_with_the_line_and_reason) {
    // One text tries the forms a row may take: a space, a comma or a tab between the numbers,
    // spaces in front, and a remark after them. The remark line and the blank line give no rows,
    // which leaves three.
    const auto table = loop_files::parse_vco_table(
        "# offset, level\n1e3 -80\n\n  1e4,-100 # the knee\n1e6\t-140\n");
    ASSERT_TRUE(table) << table.error;
    ASSERT_EQ(table->size(), 3u);
    EXPECT_EQ((*table)[1].offset, 1e4);
    EXPECT_EQ((*table)[1].level, -100.0);
    struct refusal {
        const char* text;
        const char* why;
    };
    const refusal cases[] = {
        {"1e3 -80\n", "needs at least 2 rows, found 1"},
        {"# nothing\n", "needs at least 2 rows, found 0"},
        {"1e3 -80\n1e3 -90\n", "line 2: offset 1e3 Hz does not increase on the row before"},
        {"1e3 -80\n\n0 -90\n", "line 3: offset 0 Hz is not positive"},
        {"1e3 -80\n2e3 low\n", "line 2: level 'low' is not a number"},
        {"1e3x -80\n2e3 -90\n", "line 1: offset '1e3x' is not a number"},
        {"1e3 -80 3\n", "line 1: expected two numbers (offset Hz, level dBc/Hz), found 3 fields"},
        {"1e3,,-80\n", "line 1: more than one comma"},
        {"1e3 nan\n2e3 -90\n", "line 1: level 'nan' is not a number"},
    };
    for (const auto& c : cases) {
        const auto r = loop_files::parse_vco_table(c.text);
        EXPECT_FALSE(r) << c.text;
        EXPECT_EQ(r.error, c.why) << c.text;
    }
    const auto missing = loop_files::read_vco_table("/nonexistent/vco.txt");
    // A file that cannot be opened gives the system's own text as its error, with no line number
    // in front.
    EXPECT_EQ(missing.error, "No such file or directory");
}

} // namespace
} // namespace files_test
