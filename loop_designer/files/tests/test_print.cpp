// Print, Copy Plot and Copy Parameters: the dialog, the suffix rules, the
// print styling, the black-and-white styles, the noise legend rule, the
// restore, and the repair of EPS files under Wine.
#include "files/print.h"
#include "files/print_styling.h"
#include "files_fixture.h"
#include "plot_snapshot.h"

namespace files_test {
namespace {

using loop_files::noise_presence;
namespace pc = loop_files::print_colours;

// The index is 1 for .eps, 2 for .epsc, 3 for .pdf and 0 for no match. Matching is case-sensitive
// and not tied to the end of the name: "x.eps.pdf" meets .eps and then .pdf and gives 3, while
// "x.eps.old" still gives 1. A bare ".eps" or ".pdf" gives 0, but a bare ".epsc" gives 2.
TEST(print_format_index, scans_every_position_and_the_last_match_wins) {
    struct row {
        const char* name;
        int index;
    };
    const row rows[] = {
        {"x.eps", 1},      {"x.epsc", 2},    {"x.pdf", 3}, {"x.PDF", 0},     {"x.EPS", 0},
        {".eps", 0},       {".pdf", 0},      {"a.eps", 1}, {"x.eps.pdf", 3}, {"x.pdf.eps", 1},
        {"x.epsc.old", 2}, {"x.eps.old", 1}, {"plot", 0},  {"", 0},          {"x.ep", 0},
        {"ab.epsc", 2},    {".epsc", 2},
    };
    for (const row& r : rows)
        EXPECT_EQ(loop_files::print_format_index(r.name), r.index) << r.name;
}

// Fixture whose printer writes no file but takes a snapshot of the plot at the moment of printing.
// A test can then compare three states: before the command, during the print, and after the plot
// is put back.
class printing : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        svc.set_printer(
            [this](runtime& r, handle figure, const std::string& device, const std::string& path) {
                // Throws before anything is recorded, so a failed print leaves prints as it was.
                if (fail_print)
                    throw runtime_error("the printer is out of paper");
                plot_snapshot s = snapshot(r, handles());
                s.device = device;
                s.path = path;
                // Only the bitmap device, used for copying, may be given the parameter window
                // figure1; a print to a file must come from the plot window.
                EXPECT_TRUE(device == "-dbitmap"
                                ? figure == handles().fighandle || figure == handles().figure1
                                : figure == handles().fighandle);
                prints.push_back(s);
            });
    }
    // A noise plot of n curves drawn as Apply draws them, with the VCO
    // source present for the legend.
    void noise_plot(int n) {
        // Makes the plot window's axes current first, since semilogx is not told which axes to
        // draw in.
        axes(rt, handles().axes1);
        std::vector<series> curves;
        // Curve i runs from -80 - i to -120 - i, so no two curves coincide. The empty string
        // leaves the colour to the plotting code, which is where the screen colours of the
        // five-curve row below come from.
        for (int i = 0; i < n; ++i)
            curves.push_back({{1e3, 1e6}, {-80.0 - i, -120.0 - i}, ""});
        semilogx(rt, curves);
        set({{"pll_plot_type", "noise"}, {"num_noise_lines", double(n)}, {"vco_value", "-120"}});
    }
    // Queues the answer to the file dialog and then runs the menu command that asks for it.
    void print_to(const std::string& name) {
        answer(dir / name);
        menu("print");
    }
    bool fail_print = false;
    std::vector<plot_snapshot> prints;
};

TEST_F(printing, asks_for_the_file_with_its_filters_and_refuses_other_suffixes) {
    pll_handles hs = handles();
    // A known earlier file is stored so that the test can see it offered in the dialog, and see
    // that a refused or cancelled print does not replace it.
    hs.LastPlotFile = "/old/plot.eps";
    store(rt, fig, hs);
    struct row {
        const char* name;
        const char* message;
    };
    const row rows[] = {
        {"x.PDF", "You must add the suffix at the end (.eps, .epsc, .pdf)"},
        {".eps", "You must add the suffix at the end (.eps, .epsc, .pdf)"},
        {"plot", "You must add the suffix at the end (.eps, .epsc, .pdf)"},
        {"x.pdf", "PDF format not supported at this time"},
        {"x.eps.pdf", "PDF format not supported at this time"},
    };
    for (const row& r : rows) {
        print_to(r.name);
        // Taking the events also empties the list, so each row is compared with its whole output:
        // one file dialog followed by one error, with no print event between or after.
        EXPECT_EQ(svc.take_events(),
                  (std::vector<service_event>{
                      {kind::save_file,
                       "",
                       "Print To File",
                       {"*.eps", "B/W Postscript (*.eps)", "*.epsc", "Color Postscript (*.epsc)",
                        "/old/plot.eps"}},
                      {kind::error_dialog, r.message, "Error: Plot Not Saved", {}}}))
            << r.name;
    }
    // No answer is queued for this call, so it must neither print nor change the remembered file.
    menu("print"); // cancelled
    EXPECT_TRUE(prints.empty());
    EXPECT_EQ(handles().LastPlotFile, "/old/plot.eps");
}

TEST_F(printing, prints_in_print_colours_and_puts_the_plot_back) {
    set({{"fo_value", "1e6"}, {"pll_order", 1.0}});
    apply();
    ASSERT_TRUE(dialogs().empty());
    // Taken after apply and before the first print, as the reference for the restore.
    plot_snapshot before = snapshot(rt, handles());
    print_to("pz.epsc");
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].device, "-depsc");
    EXPECT_EQ(prints[0].path, (dir / "pz.epsc").string());
    // Pole-zero items: green for the first (odd), blue for the second.
    EXPECT_EQ(prints[0].colours, (std::vector<rgb>{pc::green, pc::blue}));
    EXPECT_EQ(handles().LastPlotFile, (dir / "pz.epsc").string());
    plot_snapshot after = snapshot(rt, handles());
    EXPECT_EQ(after.colours, before.colours);
    // Markers stay markers: the pole and zero crosses are not joined.
    EXPECT_EQ(after.styles, before.styles);
    EXPECT_EQ(after.styles, (std::vector<std::string>{"none", "none"}));

    // The transfer plot has one curve, yellow on the screen. It prints blue even with the
    // black-and-white device -deps: the white, dashed look tested below belongs to noise plots.
    click("transfer_radio");
    print_to("t.eps");
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[1].device, "-deps");
    EXPECT_EQ(prints[1].colours, (std::vector<rgb>{pc::blue}));
    EXPECT_EQ(snapshot(rt, handles()).colours, (std::vector<rgb>{{1, 1, 0}}));
    // The next print offers the last file.
    print_to("t2.eps");
    // The last detail of a save_file event is the name the dialog offers; here it is the file of
    // the print before, not the one just chosen.
    EXPECT_EQ(svc.events_of(kind::save_file).back().details.back(), (dir / "t.eps").string());
}

// With -deps all curves are white and up to four are told apart by line style; with -depsc they
// stay solid and are told apart by colour. Five curves are outside both tables and keep their
// screen look.
TEST_F(printing, black_and_white_noise_prints_tell_curves_apart_by_dashes) {
    struct row {
        int curves;
        std::vector<std::string> styles; // items 1, 2, ... (newest first)
        std::vector<rgb> colour_print;   // -depsc colours of the same items
    };
    const row rows[] = {
        {1, {"-"}, {pc::blue}},
        {2, {"-", "--"}, {pc::green, pc::blue}},
        {3, {"-", "--", ":"}, {pc::green, pc::red, pc::blue}},
        {4, {"-", "--", ":", "-."}, {pc::green, pc::red, pc::teal, pc::blue}},
        {5, {"-", "-", "-", "-", "-"}, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}}},
    };
    for (const row& r : rows) {
        noise_plot(r.curves);
        plot_snapshot before = snapshot(rt, handles());
        // Cleared for each row, so that index 0 is the -deps print and index 1 the -depsc print of
        // the same plot.
        prints.clear();
        print_to("n.eps");
        print_to("n.epsc");
        ASSERT_EQ(prints.size(), 2u) << r.curves;
        EXPECT_EQ(prints[0].styles, r.styles) << r.curves;
        EXPECT_EQ(prints[0].colours, std::vector<rgb>(r.curves, colours::white)) << r.curves;
        EXPECT_EQ(prints[1].styles, std::vector<std::string>(r.curves, "-")) << r.curves;
        // Five curves keep their screen colours (newest first here).
        std::vector<rgb> expected = r.colour_print;
        // The five-curve row lists the screen colours in drawing order, yellow first, while a
        // snapshot lists the newest curve first, so green must come first in the comparison.
        if (r.curves == 5)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(prints[1].colours, expected) << r.curves;
        plot_snapshot after = snapshot(rt, handles());
        EXPECT_EQ(after.colours, before.colours) << r.curves;
        // The dashes of the -deps print must be gone again; otherwise they would also show in the
        // -depsc print that follows it.
        EXPECT_EQ(after.styles, std::vector<std::string>(r.curves, "-")) << r.curves;
    }
}

// The flags stand in the order sigma-delta, VCO, detector, but the labels put the detector ahead
// of the VCO. "Total Noise" is added only when at least two sources are present: {false, true,
// true} gives detector, VCO and total, and a single source gives just its own label.
TEST(noise_legend, labels_come_from_the_first_matching_row) {
    struct row {
        noise_presence present;
        std::vector<std::string> labels;
    };
    const row rows[] = {
        {{true, false, false}, {"S-D Noise"}},
        {{false, true, false}, {"VCO Noise"}},
        {{false, false, true}, {"Detector Noise"}},
        {{true, true, false}, {"S-D Noise", "VCO Noise", "Total Noise"}},
        {{false, true, true}, {"Detector Noise", "VCO Noise", "Total Noise"}},
        {{true, false, true}, {"S-D Noise", "Detector Noise", "Total Noise"}},
        {{true, true, true}, {"S-D Noise", "Detector Noise", "VCO Noise", "Total Noise"}},
        {{false, false, false}, {}},
    };
    for (const row& r : rows)
        EXPECT_EQ(loop_files::noise_legend_labels(r.present), r.labels);
}

// Each row fills the three noise fields and the order radio, then checks both the sources found
// and the number of dialogs raised. The two are separate: "[-100 NaN]" counts as a detector source
// and still raises a dialog, while "[-120 NaN]" in the VCO field raises one and is not a source.
TEST_F(printing, the_noise_legend_names_the_sources_the_fields_hold) {
    struct row {
        const char *detector, *vco, *sd;
        int sd_order;
        noise_presence present;
        std::size_t dialogs;
    };
    const row rows[] = {
        {"-100", "-120", "", 0, {false, true, true}, 0},
        // The detector is judged by its first value alone; a NaN among the
        // values is rejected by the parser with its own dialog all the same.
        {"[NaN -100]", "Value?", "", 0, {false, false, false}, 1},
        {"[-100 NaN]", "", "", 0, {false, false, true}, 1},
        {"", "[-120 NaN]", "", 0, {false, false, false}, 1},
        // A selected sigma-delta order stands for the sigma-delta source...
        {"", "", "", 2, {true, false, false}, 0},
        {"", "-120", "[1 -1],[1]", 0, {true, true, false}, 0},
        // ...unless a field was rejected.
        {"", "", "abc", 3, {false, false, false}, 1},
        {"[NaN 1]", "", "", 3, {false, false, false}, 1},
    };
    for (const row& r : rows) {
        set({{"ch_pump_value", r.detector}, {"vco_value", r.vco}, {"sd_value", r.sd}});
        // Sets all five radios each time, so a choice from the row before cannot remain; order 0
        // leaves them all off.
        for (int i = 1; i <= 5; ++i)
            rt.set_value(h("sd_order" + std::to_string(i) + "_radio"), i == r.sd_order);
        // Discards what setting the fields produced, so that only dialogs raised by reading the
        // sources are counted.
        svc.take_events();
        EXPECT_EQ(loop_files::noise_sources_present(rt, handles()), r.present)
            << r.detector << " | " << r.vco << " | " << r.sd;
        EXPECT_EQ(dialogs().size(), r.dialogs) << r.sd;
    }
}

TEST_F(printing, noise_prints_carry_a_styled_legend_made_again_afterwards) {
    set(noise_design);
    apply();
    ASSERT_TRUE(dialogs().empty());
    // Three lines are the two sources of the design plus their total, which is what the three
    // labels below rely on.
    ASSERT_EQ(handles().num_noise_lines, 3);
    print_to("n.eps");
    ASSERT_EQ(prints.size(), 1u);
    const std::vector<std::string> labels{"Detector Noise", "VCO Noise", "Total Noise"};
    EXPECT_EQ(prints[0].legend, (legend_state{labels, colours::black, colours::white,
                                              colours::white, colours::white}));
    auto after = snapshot(rt, handles()).legend;
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->labels, labels);
    EXPECT_EQ(after->colour, colours::black);

    // No source left in the fields: the picture is made without a legend,
    // and the plot is put back.
    set({{"ch_pump_value", ""}, {"vco_value", ""}});
    // The fields were emptied without an apply, so the old curves are still on the axes while the
    // legend rule, which reads the fields, finds no source.
    plot_snapshot before = snapshot(rt, handles());
    print_to("none.epsc");
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_TRUE(console().empty()) << console().front();
    EXPECT_EQ(snapshot(rt, handles()).colours, before.colours);
}

// Covers two failures with different reports: a printer that throws gives a dialog, while a
// missing plot window gives a console message.
TEST_F(printing, a_failed_print_is_reported_and_the_plot_put_back) {
    click("transfer_radio");
    set({{"fo_value", "1e6"}});
    apply();
    plot_snapshot before = snapshot(rt, handles());
    fail_print = true;
    print_to("t.eps");
    // A file that could not be written is the user's to know: a dialog.
    EXPECT_TRUE(console().empty()) << console().front();
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].message, "the printer is out of paper");
    EXPECT_EQ(dialogs()[0].title, "Error: Plot Not Saved");
    // The restore has to happen on the way out of an exception too, not just after a successful
    // print.
    EXPECT_EQ(snapshot(rt, handles()).colours, before.colours);

    // A plot window closed by the user: a clear report, nothing printed.
    fail_print = false;
    // The stored handles still name the removed figure, so the command itself has to notice that
    // the window no longer exists.
    rt.remove(handles().fighandle);
    svc.take_events();
    print_to("t.eps");
    ASSERT_EQ(console().size(), 1u);
    EXPECT_NE(console()[0].find("no plot window"), std::string::npos);
    EXPECT_TRUE(prints.empty());
}

TEST_F(printing, under_wine_the_eps_is_repaired_from_a_scratch_file) {
    // The Wine layout is known by its folder, relative to where the program
    // runs; the printer writes what the Windows build's PostScript has.
    std::filesystem::path cwd = std::filesystem::current_path();
    // The marker folder is made inside the test's own folder, and the process is then moved there,
    // since the layout is looked for relative to the current folder.
    std::filesystem::create_directories(dir / loop_files::wine_marker_folder);
    std::filesystem::current_path(dir);
    // With fail_print set this printer does not throw but returns without writing, which imitates
    // a print that silently produced no file.
    svc.set_printer([&](runtime&, handle, const std::string& device, const std::string& path) {
        prints.push_back({device, path, {}, {}, {}});
        if (!fail_print)
            write_file(path, "%!PS-Adobe-3.0 EPSF-3.0\nportraitMode 1 0 MR x\n0 MR");
    });
    click("transfer_radio");
    set({{"fo_value", "1e6"}});
    apply();
    print_to("w.eps");
    fail_print = true;
    print_to("gone.epsc");
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // which would leave the test early and strand later tests in this folder.
    std::filesystem::current_path(cwd);

    ASSERT_EQ(prints.size(), 2u);
    // The printer is sent to a scratch name, the chosen path plus "_scratch_eps", and the repaired
    // text goes to the chosen path.
    EXPECT_EQ(prints[0].path, (dir / "w.eps_scratch_eps").string());
    EXPECT_EQ(prints[0].device, "-deps");
    // Three changes show here: a space before portraitMode, "1 0 MR" turned into "1 MR", and a
    // newline at the end. The "0 MR" that starts a line has no number before it and stays.
    EXPECT_EQ(read_file(dir / "w.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n portraitMode 1 MR x\n0 MR\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "w.eps_scratch_eps"));
    // No scratch file to repair: no plot file, and the user is told.
    EXPECT_EQ(prints[1].device, "-depsc");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.epsc"));
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_NE(dialogs()[0].message.find("The plot was not saved"), std::string::npos);
}

TEST_F(printing, copy_plot_styles_the_picture_and_keeps_line_styles) {
    set(noise_design);
    apply();
    // The last line of the axes is given dashes by hand, so that a restyling or a careless restore
    // would show up as a changed style.
    handle total = axes_lines(rt, handles().axes1).back();
    set_line_style(rt, total, "--");
    plot_snapshot before = snapshot(rt, handles());
    menu("copy_plot");
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].device, "-dbitmap");
    EXPECT_EQ(prints[0].path, "");
    // These are the colours of a three-curve -depsc print, but the line styles are left as they
    // were on the screen.
    EXPECT_EQ(prints[0].colours, (std::vector<rgb>{pc::green, pc::red, pc::blue}));
    EXPECT_EQ(prints[0].styles, before.styles);
    ASSERT_TRUE(prints[0].legend.has_value());
    EXPECT_EQ(prints[0].legend->first_entry_colour, colours::white);
    plot_snapshot after = snapshot(rt, handles());
    EXPECT_EQ(after.colours, before.colours);
    EXPECT_EQ(after.styles, before.styles);
    EXPECT_EQ(rt.get(total).line_style, "--");
    ASSERT_TRUE(after.legend.has_value());

    menu("copy_param");
    ASSERT_EQ(prints.size(), 2u);
    // The parameter picture comes from figure1, whose handle the event carries as text; an empty
    // title means that no file is involved.
    EXPECT_EQ(svc.events_of(kind::print).back(),
              (service_event{kind::print, "-dbitmap", "", {std::to_string(handles().figure1)}}));
}

} // namespace
} // namespace files_test
