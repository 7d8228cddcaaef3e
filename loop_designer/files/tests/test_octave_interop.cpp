// Design files against GNU Octave's MAT-file reader and writer: Octave loads
// what Save writes, and Open reads what Octave saves (-mat7-binary, -v6).
// Skipped when octave-cli is missing.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

#include "files/design_file.h"
#include "files/varlist.h"
#include "files_fixture.h"

namespace files_test {
namespace {

using loop_files::design_values;

// A status of -1 means that Octave's shell could not be started or did not exit normally;
// otherwise it is the exit status.
struct octave_run {
    int status = -1;
    std::string output;
};

// Makes an Octave text in single quotes, which can stand inside the double quotes that octave puts
// around the code. The path must not contain a single quote itself.
std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// The code goes through the shell in double quotes, so it must not contain any of its own. Error
// output is joined to the normal output: a failed run explains itself in the test's message, but a
// stray warning would also count as a line of the result.
octave_run octave(const std::string& code) {
    std::string command = "octave-cli --norc --no-history --quiet --path '" OCTAVE_SCRIPTS
                          "' --eval \"" +
                          code + "\" 2>&1";
    octave_run r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return r;
    char buffer[4096];
    // A line longer than the buffer arrives in pieces, and appending joins them again. Reading
    // goes on to the end of the output before pclose waits for the process.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        r.output += buffer;
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class octave_interop : public files_program {
  protected:
    void SetUp() override {
        // The skip returns before the base fixture is set up, and the test body is then not run,
        // so nothing touches the missing window.
        if (std::system("octave-cli --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "octave-cli not found";
        files_program::SetUp();
        // A design with a text of several bytes per character, empty texts,
        // disabled fields and a state field holding a number.
        rt.set_string(h("fo_value"), "1e6 \xc2\xb5");
        rt.set_string(h("ref_freq_value"), "10e6");
        rt.set_string(h("xmax_value"), "");
        rt.set_enable(h("vco_value"), "on");
        pll_handles hs = handles();
        hs.sd_old_radio = 3.0;
        hs.pll_shape = "cheby1";
        store(rt, fig, hs);
    }
    // The design as Save would gather it from the window at this moment; the tests use it both for
    // what was saved and for what Open brought back.
    design_values now() const { return loop_files::gather_varlist(rt, handles()); }
};

TEST_F(octave_interop, octave_loads_a_saved_design_as_a_1x1_struct_of_the_fields_in_order) {
    design_values saved = now();
    // The name is given without a suffix and read back as ours.mat, so this also checks that Save
    // adds it.
    answer(dir / "ours");
    menu("saveas");
    ASSERT_TRUE(console().empty()) << console().front();

    octave_run r = octave("design_fields(" + quoted(dir / "ours.mat") + ")");
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "varlist\tstruct\t1\t1");
    // The lines are matched one by one with the gathered fields, so a changed order fails as
    // surely as a changed value.
    for (const auto& f : saved) {
        ASSERT_TRUE(std::getline(lines, line)) << "Octave stopped before " << f.name;
        // Octave keeps texts as UTF-8 bytes, so a text's columns are its
        // bytes; an empty text is 0x0.
        std::string expected;
        // For fo_value the text has five characters but six bytes, so the expected size is 1 by 6.
        // An empty text still has the tab after its size, with nothing behind it.
        if (const auto* text = std::get_if<std::string>(&f.value)) {
            std::string size = text->empty() ? "0\t0" : "1\t" + std::to_string(text->size());
            expected = f.name + "\tchar\t" + size + "\t" + *text;
        } else {
            char number[32];
            // Seventeen significant digits are enough to tell any two doubles apart, while a whole
            // number stays short: 3.0 is printed as 3.
            std::snprintf(number, sizeof number, "%.17g", std::get<double>(f.value));
            expected = f.name + "\tdouble\t1\t1\t" + number;
        }
        EXPECT_EQ(line, expected);
    }
    EXPECT_FALSE(std::getline(lines, line)) << "a field more: " << line;
}

TEST_F(octave_interop, designs_octave_saves_open_in_either_format) {
    answer(dir / "ours.mat");
    menu("saveas");
    design_values expected = now();
    // These are the changes the Octave script makes to the saved design, so the two must be kept
    // in step. All other fields stay as gathered and must come through Octave unchanged.
    for (auto& f : expected) {
        if (f.name == "fo_value")
            f.value = "2.5e6 \xc2\xb5";
        else if (f.name == "pll_order")
            f.value = 3.0;
        else if (f.name == "sd_old_radio")
            f.value = 4.0;
        else if (f.name == "xmin_value")
            f.value = "";
    }
    octave_run r = octave("design_resave(" + quoted(dir / "ours.mat") + ", " +
                          quoted(dir / "o7.mat") + ", " + quoted(dir / "o6.mat") + ")");
    ASSERT_EQ(r.status, 0) << r.output;

    for (const char* name : {"o7.mat", "o6.mat"}) {
        // Without this the second round would prove nothing, as the window would still show the
        // values opened from o7.mat.
        rt.set_string(h("fo_value"), "changed");
        answer(dir / name);
        menu("open");
        ASSERT_TRUE(console().empty()) << name << ": " << console().front();
        EXPECT_EQ(now(), expected) << name;
        EXPECT_EQ(handles().LastFile, (dir / name).string());
    }
}

TEST_F(octave_interop, parts_inputs_travel_beside_an_unchanged_varlist) {
    pll_handles hs = handles();
    // The settings go into a copy of the handles and count only after store. A true result means
    // the setting was not accepted and ends the test.
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "icp", "1e-3"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "kv", "30e6"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "topology", "ladder"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "c_series", "E24"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "free", "C3=1e-9"));
    store(rt, fig, hs);
    // A separate copy is needed because hs.parts is emptied further down.
    const loop_window::parts_settings saved = hs.parts;
    answer(dir / "ours.mat");
    menu("saveas");
    ASSERT_TRUE(console().empty()) << console().front();

    // Octave sees a 1x1 structure of texts, one per input.
    octave_run r = octave("parts_inputs_resave(" + quoted(dir / "ours.mat") + ", " +
                          quoted(dir / "o7.mat") + ", " + quoted(dir / "bad.mat") + ")");
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "struct\t1\t1");
    for (const std::string& name : loop_window::parts_setting_names()) {
        ASSERT_TRUE(std::getline(lines, line)) << "Octave stopped before " << name;
        // The names come from the list of known settings, so each has a value to dereference.
        // Inputs left at their defaults are compared too, not just the five set above.
        EXPECT_EQ(line, name + "\t" + *loop_window::parts_setting(saved, name));
    }
    // varlist keeps exactly its fields beside them.
    r = octave("design_fields(" + quoted(dir / "ours.mat") + ")");
    ASSERT_EQ(r.status, 0) << r.output;
    // One line for the header and one for each field: parts inputs that had slipped into varlist
    // would make the count too high.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'),
              static_cast<long>(loop_files::varlist_names().size()) + 1);

    // What Octave saves opens with its change; the rest as saved.
    hs = handles();
    // The inputs are emptied first, so that all that is found after opening must have come from
    // the file.
    hs.parts = {};
    store(rt, fig, hs);
    answer(dir / "o7.mat");
    menu("open");
    ASSERT_TRUE(console().empty()) << console().front();
    loop_window::parts_settings expected = saved;
    ASSERT_FALSE(loop_window::set_parts_setting(expected, "kv", "45e6"));
    EXPECT_EQ(handles().parts, expected);
    EXPECT_TRUE(svc.events_of(service_event::kind::message_box).empty());

    // Parts inputs that are no structure cost the inputs, not the design.
    rt.set_string(h("fo_value"), "changed");
    answer(dir / "bad.mat");
    menu("open");
    ASSERT_TRUE(console().empty()) << console().front();
    EXPECT_EQ(text("fo_value"), "1e6 \xc2\xb5");
    EXPECT_EQ(handles().parts, loop_window::parts_settings{});
    // The problem is told in a message box and not on the console, which stays empty because the
    // open itself succeeded.
    auto boxes = svc.events_of(service_event::kind::message_box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Parts Inputs Not Used");
    EXPECT_NE(boxes[0].message.find("the variable parts_inputs is not a 1x1 structure"),
              std::string::npos)
        << boxes[0].message;
}

} // namespace
} // namespace files_test
