// The Parts window's model: its texts, its recompute on Apply and on a typed
// input, a refusal shown as a line with the last result greyed, Copy Parts,
// and Export Parts written safely.
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apply_fixture.h"
#include "runtime/plotting.h"
#include "window/parts_bode.h"
#include "window/parts_texts.h"
#include "window/parts_window.h"
#include "window/safe_write.h"

namespace window_test {
namespace {

namespace fs = std::filesystem;

TEST(parts_texts, EngineeringNotationWithUnits) {
    const struct {
        double v;
        const char* unit;
        const char* text;
    } cases[] = {
        {4.7e-9, "F", "4.7 nF"},      {1200, "\u03a9", "1.2 k\u03a9"},
        {10, "\u03a9", "10 \u03a9"},  {4.6832e-12, "F", "4.683 pF"},
        {2.2e-6, "F", "2.2 \u00b5F"}, {999.96e3, "Hz", "1 MHz"},
        {-45.6, "Hz", "-45.6 Hz"},    {0, "F", "0 F"},
        {1e-18, "F", "0.001 fF"},     {3.3e12, "Hz", "3300 GHz"},
        {std::nan(""), "F", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineering(c.v, c.unit), c.text) << c.v;
}

const std::vector<setting> type2_design{{"fo_value", "1e6"},       {"pll_plot_type", "step"},
                                        {"ref_freq_value", "5e7"}, {"out_freq_value", "1e9"},
                                        {"pll_type", 2.0},         {"fz_over_fo_value", "0.25"}};

class parts_window : public apply_program {
  protected:
    handle parts_fig() const { return find_parts_window(rt); }
    handle in_parts(const std::string& tag) const {
        for (handle x : rt.tagged_objects(parts_fig()))
            if (rt.get(x).tag == tag)
                return x;
        ADD_FAILURE() << "no control " << tag;
        return 0;
    }
    const std::string& shown(const std::string& tag) const { return rt.get(in_parts(tag)).string; }
    std::string cell(int r, int c) const {
        return shown("parts_cell_" + std::to_string(r) + "_" + std::to_string(c));
    }
    // The design window's menu item.
    void open() {
        for (handle x : rt.tagged_objects(fig))
            if (rt.get(x).tag == "parts")
                rt.dispatch(rt.get(x).callback, x);
    }
    // Typing into one of the Parts window's fields and pressing Enter.
    void type_parts(const std::string& setting, const std::string& s) {
        handle c = in_parts(parts_input_tag(setting));
        rt.set_string(c, s);
        rt.dispatch(rt.get(c).callback, c);
    }
    const parts_panel& panel() { return program.parts(); }
    std::vector<std::string> clipboard() const {
        std::vector<std::string> out;
        for (const service_event& e : svc.events_of(kind::clipboard))
            out.push_back(e.message);
        return out;
    }
    void design_with_parts() {
        set(type2_design);
        apply();
        open();
        type_parts("icp", "1e-3");
        type_parts("kv", "30e6");
    }
};

TEST_F(parts_window, ShowsThePartsOfTheAppliedDesignAndRecomputesOnInput) {
    set(type2_design);
    apply();
    open();
    ASSERT_NE(parts_fig(), 0);
    EXPECT_EQ(shown(parts_status_tag), "Give Icp and Kv for the parts.");
    EXPECT_EQ(rt.get(in_parts("parts_kd")).enable, "off"); // a type-2 design takes Icp
    type_parts("icp", "1e-3");
    type_parts("kv", "30e6");
    EXPECT_EQ(shown(parts_status_tag), "");
    ASSERT_TRUE(panel().result());
    const auto& parts = panel().result()->parts;
    ASSERT_EQ(parts.size(), 3u); // C1, R2, C2
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int r = static_cast<int>(i);
        EXPECT_EQ(cell(r, 0), parts[i].name);
        EXPECT_EQ(cell(r, 1), engineering(parts[i].exact, part_unit(parts[i])));
        EXPECT_EQ(cell(r, 2), engineering(parts[i].rounded, part_unit(parts[i])));
        EXPECT_EQ(cell(r, 3), parts[i].capacitor ? "E12" : "E96");
    }
    EXPECT_EQ(cell(3, 0), "");
    // K, fp and fz of the design beside the rounded parts'; no Qp here.
    const std::string loop = shown("parts_loop");
    EXPECT_EQ(loop.find("K: "), 0u) << loop;
    EXPECT_NE(loop.find("fz: 250 kHz \u2192 "), std::string::npos) << loop;
    EXPECT_EQ(loop.find("Qp"), std::string::npos) << loop;
    EXPECT_NE(shown("parts_rounding").find("Phase margin: "), std::string::npos);
    EXPECT_NE(shown("parts_sweep").find("Lock time: "), std::string::npos);
    // A larger pump current needs larger capacitors for the same loop.
    const double c1 = parts[0].exact;
    type_parts("icp", "2e-3");
    EXPECT_NEAR(panel().result()->parts[0].exact / c1, 2.0, 1e-9);
    // The design window's state holds what was typed, for Apply and Save.
    EXPECT_EQ(handles().parts.icp, "2e-3");
}

TEST_F(parts_window, RefusalsShowAsALineAndGreyTheLastResult) {
    design_with_parts();
    const std::string before = cell(0, 1);
    const rgb black = rt.get(in_parts("parts_cell_0_1")).foreground_color;
    struct refusal {
        const char* setting;
        const char* text;
    };
    for (const refusal& r :
         {refusal{"icp", "-1"}, refusal{"c_series", "E7"}, refusal{"topology", "sideways"}}) {
        svc.take_events();
        type_parts(r.setting, r.text);
        const std::string status = shown(parts_status_tag);
        EXPECT_EQ(status.rfind(std::string(r.setting) + ": ", 0), 0u) << status;
        EXPECT_TRUE(panel().greyed());
        EXPECT_EQ(cell(0, 1), before); // the last good result stays
        EXPECT_NE(rt.get(in_parts("parts_cell_0_1")).foreground_color, black);
        EXPECT_TRUE(svc.events_of(kind::error_dialog).empty()); // no dialog
    }
    EXPECT_EQ(handles().parts.icp, "1e-3"); // a refused text is not kept
    // Without Kv there are no parts: said as a line, the last ones greyed.
    type_parts("kv", "");
    EXPECT_EQ(shown(parts_status_tag), "Give Icp and Kv for the parts.");
    EXPECT_TRUE(panel().greyed());
    type_parts("kv", "30e6");
    EXPECT_EQ(shown(parts_status_tag), "");
    EXPECT_FALSE(panel().greyed());
    EXPECT_EQ(rt.get(in_parts("parts_cell_0_1")).foreground_color, black);
}

TEST_F(parts_window, ApplyRecomputesAndTheLockToleranceRunsApplyAgain) {
    design_with_parts();
    const double c1 = panel().result()->parts[0].exact;
    // A new design through the design window's Apply.
    type("fo_value", "2e6");
    apply();
    EXPECT_NEAR(panel().result()->parts[0].exact / c1, 0.25, 1e-6); // C ~ 1/fo^2
    const auto lock = panel().last_apply()->ranges.lock_time_s.max;
    ASSERT_TRUE(lock);
    type_parts("lock_tol", "0.1");
    const auto looser = panel().last_apply()->ranges.lock_time_s.max;
    ASSERT_TRUE(looser);
    EXPECT_LT(*looser, *lock);
}

TEST_F(parts_window, BodePlotHasACurvePerSweepCaseAndTheCrossoverMarked) {
    set({{"alter_k_value", "[-0.5 1]"}}); // K as designed, halved and doubled
    design_with_parts();
    const double fc = *panel().result()->design_margins.fc;
    const double pm = *panel().result()->design_margins.pm;
    // Magnitude above phase, in one figure.
    handle gain_ax = in_parts(parts_axes_tag), phase_ax = in_parts(parts_phase_axes_tag);
    EXPECT_GT(rt.get(gain_ax).area.value()[1], rt.get(phase_ax).area.value()[1]);
    std::vector<handle> gains = axes_lines(rt, gain_ax), phases = axes_lines(rt, phase_ax);
    ASSERT_EQ(gains.size(), 3u + 2u); // three cases, the crossover line and point
    ASSERT_EQ(phases.size(), 3u + 2u);
    // The nominal case crosses 0 dB at fc; doubling K lifts the gain 6 dB
    // and leaves the phase.
    const graphics_object& nominal = rt.get(gains[0]);
    const graphics_object& doubled = rt.get(gains[2]);
    ASSERT_EQ(nominal.x_data.size(), doubled.x_data.size());
    EXPECT_NEAR(doubled.y_data[0] - nominal.y_data[0], 20 * std::log10(2.0), 1e-9);
    EXPECT_EQ(rt.get(phases[0]).y_data, rt.get(phases[2]).y_data);
    const auto& nominal_case = panel().last_apply()->cases[0];
    EXPECT_NEAR(open_loop_magnitude_db(nominal_case, 2, 2, {fc})[0], 0.0, 1e-6);
    // The phase at fc is the margin less 180 degrees; two integrators start
    // the phase at -180.
    EXPECT_NEAR(open_loop_phase_deg(nominal_case, 2, 2, {fc})[0], pm - 180, 1e-6);
    EXPECT_NEAR(rt.get(phases[0]).y_data.front(), -180, 3.0); // the zero at fo/4 adds 2.3
    EXPECT_EQ(rt.get(gains[3]).x_data, (std::vector<double>{fc, fc}));
    EXPECT_EQ(rt.get(phases[4]).x_data, (std::vector<double>{fc}));
    EXPECT_EQ(rt.get(phases[4]).y_data, (std::vector<double>{pm - 180}));
    EXPECT_NE(rt.get(gain_ax).title.find("phase margin"), std::string::npos);
}

TEST_F(parts_window, CopyPartsPutsTheListOnTheClipboard) {
    design_with_parts();
    rt.dispatch("copy_parts_Callback", in_parts("copy_parts"));
    ASSERT_EQ(clipboard().size(), 1u);
    std::istringstream lines(clipboard()[0]);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Reference\tExact\tRounded\tSeries");
    for (int r = 0; r < 3; ++r) {
        std::getline(lines, line);
        EXPECT_EQ(line, cell(r, 0) + "\t" + cell(r, 1) + "\t" + cell(r, 2) + "\t" + cell(r, 3));
    }
    EXPECT_FALSE(std::getline(lines, line));
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of a folder other than the one named.
std::vector<std::string> others_in(const fs::path& folder, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != name)
            out.push_back(e.path().filename().string());
    return out;
}

TEST_F(parts_window, ExportPartsWritesCsvAndAFailedWriteKeepsTheEarlierFile) {
    design_with_parts();
    const fs::path folder = home / "export";
    fs::create_directories(folder);
    file_choice where;
    where.cancelled = false;
    where.folder = folder.string();
    where.file = "parts.csv";
    svc.answer_file(where);
    rt.dispatch("export_parts_Callback", in_parts("export_parts"));
    const std::string csv = read_file(folder / "parts.csv");
    EXPECT_EQ(csv, panel().csv_text());
    std::istringstream rows(csv);
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "reference,exact,rounded,unit,series");
    std::getline(rows, line);
    const auto& c1 = panel().result()->parts[0];
    double exact = 0, rounded = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "C1,%lf,%lf,F,E12", &exact, &rounded), 2) << line;
    EXPECT_EQ(exact, c1.exact); // read back bit for bit
    EXPECT_EQ(rounded, c1.rounded);

    // A write cut short by the file size limit: the earlier file stays and
    // no temporary is left. The limit is set in a child process.
    const std::string big(1 << 16, 'x');
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(replace_file_safely((folder / "parts.csv").string(), big) ? 3 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3); // the write failed
    EXPECT_EQ(read_file(folder / "parts.csv"), csv);
    EXPECT_TRUE(others_in(folder, "parts.csv").empty());

    // A folder where the file should go: the user is told, nothing changes.
    fs::create_directories(folder / "taken");
    where.file = "taken";
    svc.answer_file(where);
    svc.take_events();
    rt.dispatch("export_parts_Callback", in_parts("export_parts"));
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Export Parts");
    EXPECT_EQ(
        dialogs()[0].message.rfind("Could not write " + (folder / "taken").string() + ": ", 0), 0u)
        << dialogs()[0].message;
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
    EXPECT_EQ(others_in(folder, "parts.csv"), std::vector<std::string>{"taken"});
}

} // namespace
} // namespace window_test
