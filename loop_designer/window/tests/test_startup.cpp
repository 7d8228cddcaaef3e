// Start-up, the window state after it, the shared-directory checks, the
// close request and the dispatch of callbacks by name.
#include <variant>

#include "window/engine_sink.h"
#include "window/layout.h"
#include "window_fixture.h"

namespace window_test {
namespace {

// Runs the program against headless services, which record message boxes, console lines and the
// end of the program as events that the tests compare. Tests on started_program begin after a
// successful start with both windows open; those on bare_program choose the environment first and
// start the program themselves. The window state is a pll_handles record kept with the design
// window, and handles() fetches it, so a test that changes something has to fetch it again to see
// the result. Callbacks are reached by name through the runtime's dispatch, which reports failures
// as console events instead of throwing.
TEST_F(started_program, EveryProgramFieldHoldsItsStartValue) {
    pll_handles hs = handles();
    EXPECT_EQ(hs.home, home.string());
    const std::pair<const char*, field_value> expected[] = {
        {"pll_plot_type", "pole_zero"},
        {"pll_order", 2.0},
        {"pll_shape", "butter"},
        {"pll_type", 1.0},
        {"pll_fz_over_fo_old", "Value?"},
        {"pll_xmin_pole_zero", "Xmin?"},
        {"pll_xmax_pole_zero", "Xmax?"},
        {"pll_ymin_pole_zero", "Ymin?"},
        {"pll_ymax_pole_zero", "Ymax?"},
        {"pll_xmin_transfer", "Xmin?"},
        {"pll_xmax_transfer", "Xmax?"},
        {"pll_ymin_transfer", "Ymin?"},
        {"pll_ymax_transfer", "Ymax?"},
        {"pll_xmin_step", "Xmin?"},
        {"pll_xmax_step", "Xmax?"},
        {"pll_ymin_step", "Ymin?"},
        {"pll_ymax_step", "Ymax?"},
        {"pll_xmin_noise", "Xmin?"},
        {"pll_xmax_noise", "Xmax?"},
        {"pll_ymin_noise", "Ymin?"},
        {"pll_ymax_noise", "Ymax?"},
        {"ripple_cheby1", "Passband?"},
        {"ripple_cheby2", "Stopband?"},
        {"pripple_elliptical", "Passband?"},
        {"sripple_elliptical", "Stopband?"},
        {"vco_old_value", ""},
        {"freq_old_value", ""},
        {"sd_old_value", ""},
        {"ch_pump_old_value", ""},
        {"sd_old_radio", ""},
        {"par_pole1_old_value", ""},
        {"par_Q_old_value", ""},
        {"par_pole3_old_value", ""},
        {"par_pole4_old_value", ""},
        {"par_pole5_old_value", ""},
        {"par_zero1_old_value", ""},
        {"par_zero2_old_value", ""},
        {"par_Q2_old_value", ""},
        {"alter_k_old_value", ""},
        {"alter_fp_old_value", ""},
        {"alter_fz_old_value", ""},
        {"alter_qp_old_value", ""},
        {"LastFile", ""},
        {"LastTemplateFile", ""},
        {"template_data", ""},
        {"LastPlotFile", ""},
        {"num_noise_lines", 0.0},
    };
    for (const auto& [name, v] : expected) {
        SCOPED_TRACE(name);
        field_value want = std::holds_alternative<std::string>(v)
                               ? field_value(std::string(std::get<std::string>(v)))
                               : v;
        // Variants are equal only when they hold the same alternative, so pll_order has to be
        // stored as the number 2.0 and not as the text "2".
        EXPECT_EQ(hs.field(name), want);
    }
    // Every tag of the window is found, and names a control of the design
    // window with that tag.
    for (const std::string& tag : pll_handles::tag_names()) {
        SCOPED_TRACE(tag);
        handle c = hs.control(tag);
        // An assertion, because the lines after it read the object behind the handle.
        ASSERT_TRUE(rt.is_valid(c));
        EXPECT_EQ(rt.get(c).tag, tag);
        EXPECT_EQ(rt.figure_of(c), fig);
    }
}

TEST_F(started_program, BothWindowsAreSetUp) {
    const graphics_object& design = rt.get(fig);
    EXPECT_EQ(design.name, "Lumora");
    EXPECT_EQ(design.close_request_fcn, "close_req_function");

    pll_handles hs = handles();
    const graphics_object& plot = rt.get(hs.fighandle);
    EXPECT_EQ(plot.name, "Plot for Lumora");
    EXPECT_EQ(plot.visible, "on");
    EXPECT_EQ(plot.handle_visibility, "on");
    EXPECT_EQ(plot.integer_handle, "off");
    EXPECT_EQ(plot.number_title, "off");
    EXPECT_EQ(plot.color, colours::black);
    // The figure's default order is what its axes take over; the same list is expected of axes1
    // below. Curves without a colour of their own are coloured from its start.
    const std::vector<rgb> order{{1, 1, 0}, {1, 0, 1}, {0, 1, 1},         {1, 0, 0},
                                 {0, 1, 0}, {0, 0, 1}, {0.75, 0.75, 0.75}};
    EXPECT_EQ(plot.default_axes_color_order, order);

    const graphics_object& axes = rt.get(hs.axes1);
    EXPECT_EQ(axes.type, object_type::axes);
    EXPECT_EQ(axes.parent, hs.fighandle);
    EXPECT_EQ(axes.line_width, 1.5);
    EXPECT_EQ(axes.color, colours::black);
    EXPECT_EQ(axes.x_color, colours::white);
    EXPECT_EQ(axes.y_color, colours::white);
    EXPECT_EQ(axes.color_order, order);

    // The plot window carries a record of its own, of another type than the design window's,
    // holding just what is needed to find its figure and axes.
    plot_handles record = rt.guidata<plot_handles>(hs.fighandle);
    EXPECT_EQ(record.figure1, hs.fighandle);
    EXPECT_EQ(record.axes1, hs.axes1);
}

TEST_F(started_program, StartUpSetsTheControlsOfItsLastStep) {
    // Radios and toggles: exactly the four start radios are on.
    for (const std::string& tag : pll_handles::tag_names()) {
        const graphics_object& o = ctl(tag);
        // The tags also name menus, edit fields and other objects; only radio buttons and toggles
        // have an on or off state to check here.
        if (o.type != object_type::control ||
            (o.style != control_style::radiobutton && o.style != control_style::togglebutton))
            continue;
        // Order 2, type 1, pole-zero plot and Butterworth shape, which agree with the start values
        // of pll_order, pll_type, pll_plot_type and pll_shape. A control whose state differed from
        // its field would show a design other than the one held.
        bool start_on = tag == "order2_radio" || tag == "type1_radio" || tag == "pole_zero_radio" ||
                        tag == "butter_radio";
        EXPECT_EQ(o.value, start_on ? 1.0 : 0.0) << tag;
    }
    // These fields start empty and disabled, unlike the group after them, which is open for typing
    // from the start.
    for (const char* tag :
         {"ch_pump_value", "vco_value", "freq_offset_value", "sd_value", "fz_over_fo_value",
          "pripple_value", "sripple_value", "alter_k_value", "alter_fp_value", "alter_fz_value",
          "alter_qp_value", "par_pole1_value", "par_Q_value", "par_pole3_value", "par_pole4_value",
          "par_pole5_value", "par_zero1_value", "par_zero2_value", "par_Q2_value"}) {
        EXPECT_EQ(text(tag), "") << tag;
        EXPECT_EQ(ctl(tag).enable, "off") << tag;
    }
    for (const char* tag : {"fo_value", "xmin_value", "xmax_value", "ymin_value", "ymax_value",
                            "ref_freq_value", "out_freq_value"}) {
        EXPECT_EQ(ctl(tag).background_color, colours::white) << tag;
        EXPECT_EQ(ctl(tag).enable, "on") << tag;
    }
    // The result fields are told apart from the inputs by their colours: pale yellow on black
    // instead of a white background.
    for (const char* tag : {"k_value", "fp_value", "fz_value", "qp_value", "jitter_value"}) {
        EXPECT_EQ(ctl(tag).background_color, colours::black) << tag;
        EXPECT_EQ(ctl(tag).foreground_color, (rgb{1, 1, 0.5})) << tag;
        EXPECT_EQ(text(tag), "") << tag;
    }
    // The limits show the same placeholders that the pll_xmin and pll_ymax fields hold for each
    // plot type.
    EXPECT_EQ(text("xmin_value"), "Xmin?");
    EXPECT_EQ(text("ymax_value"), "Ymax?");
}

TEST_F(started_program, OpeningTheDesignLayoutAgainReusesTheWindow) {
    // With "reuse" the open window's own handle comes back, and the count stays at two, the design
    // window and the plot window.
    EXPECT_EQ(rt.openfig("pll_gui", "reuse"), fig);
    EXPECT_EQ(rt.figures().size(), 2u);
}

TEST(StartUp, NormalisesTheSharedDirectory) {
    // Backslashes become slashes, blanks are dropped and a drive letter is made lower case, even
    // when it stands in the middle of the path as in "/data/C:/x". Other capitals stay, as in
    // "ProgramFiles".
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\tools\\shared", "c:/tools/shared"},
        {"c:\\Program Files\\tools", "c:/ProgramFiles/tools"},
        {"c:/lower/stays", "c:/lower/stays"},
        {"/data/C:/x", "/data/c:/x"},
        {"/opt/vortan", "/opt/vortan"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalise_shared_home(in), out) << in;
}

// Holds a program that has not been started, so that each test can set the environment beforehand.
// The members are declared in the order they depend on each other: the runtime refers to the
// services and the program to the runtime, and destruction runs the other way round.
struct bare_program : ::testing::Test {
    // The environment must be in place before start() reads it. The value is captured by copy
    // because the runtime keeps the function after this call has returned, and any other variable
    // name reads as unset.
    void start_with(std::optional<std::string> value) {
        rt.set_environment([value](const std::string& n) -> std::optional<std::string> {
            if (n == "VORTANSHAREDHOME")
                return value;
            return std::nullopt;
        });
        result = program.start();
    }
    headless_services svc;
    runtime rt{svc};
    pll_gui_program program{rt};
    // Starts at -1 so that a test that never started the program cannot be mistaken for a failed
    // start, which returns 0.
    handle result = -1;
};

TEST_F(bare_program, AnUnsetOrEmptySharedDirectoryEndsTheProgram) {
    for (std::optional<std::string> v :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        // Each value gets its own services, runtime and program, since the first round ends with
        // an exit request that would carry over into the second.
        headless_services s;
        runtime r{s};
        pll_gui_program p{r};
        r.set_environment([v](const std::string&) { return v; });
        EXPECT_EQ(p.start(), 0);
        // The order counts: the user is told first, and the end comes after. Unset and empty give
        // exactly the same two events.
        const std::vector<service_event> want{
            {kind::message_box,
             "Error:  UNIX environment variable VORTANSHAREDHOME is undefined!\n"
             "  -> you must fix this before VortanView will run\n",
             "Error trying to locate VortanShared home directory",
             {}},
            {kind::end, "", "", {}},
        };
        EXPECT_EQ(s.events(), want);
        EXPECT_TRUE(r.figures().empty()); // the close request deleted the design window
        EXPECT_TRUE(r.exit_requested());
    }
}

TEST_F(bare_program, AMissingDirectoryIsNamedAfterNormalisation) {
    // The message must quote "c:/NoSuch/shared", the path that was really looked up, and not the
    // text from the environment.
    start_with("C:\\No Such\\shared");
    EXPECT_EQ(result, 0);
    const std::vector<service_event> want{
        {kind::message_box,
         "Error:  UNIX environment variable VORTANSHAREDHOME points to an invalid directory "
         "c:/NoSuch/shared\n  -> you must fix this before Lumora will run",
         "Error trying to locate VortanShared home directory",
         {}},
        {kind::end, "", "", {}},
    };
    EXPECT_EQ(svc.events(), want);
    EXPECT_TRUE(rt.figures().empty());
}

TEST_F(bare_program, BackslashesAndBlanksInAnExistingDirectoryAreNormalised) {
    std::filesystem::path home = make_shared_home("normalised");
    std::string written = home.string();
    for (char& c : written)
        if (c == '/')
            c = '\\';
    written.insert(1, " "); // a stray blank
    start_with(written);
    // A handle of 0 would mean the start failed, and there would be no window record to read on
    // the next line.
    ASSERT_NE(result, 0);
    EXPECT_EQ(rt.guidata<pll_handles>(result).home, home.string());
    EXPECT_TRUE(svc.events().empty());
}

TEST_F(bare_program, AMissingPlotLayoutFolderEndsStartUpWithTheRuntimeReport) {
    std::filesystem::path home = make_shared_home("no_layout_folder");
    // The shared directory itself remains, so its own check passes and the start gets as far as
    // opening the plot layout.
    std::filesystem::remove_all(home / "MatlabGui");
    rt.set_environment(
        [home](const std::string&) { return std::optional<std::string>(home.string()); });
    // Goes through main, not start, because the failure has to arrive as a single console event
    // and not as an exception that leaves the program.
    program.main({});
    ASSERT_EQ(svc.events().size(), 1u);
    EXPECT_EQ(svc.events()[0].what, kind::console);
    EXPECT_EQ(svc.events()[0].message,
              "openfig: the folder of " + home.string() + "/MatlabGui/pll_plot.fig does not exist");
}

// The first word must be exactly "Plot". Leading blanks are skipped, so "  Plot of something"
// goes; "Plotter" is a longer word and "plot" differs in case, so both stay.
TEST_F(started_program, TheCloseRequestDeletesPlotWindowsByTheFirstWordOfTheirName) {
    auto figure_named = [&](const std::string& name) {
        handle f = rt.create(object_type::figure, 0);
        rt.set_name(f, name);
        return f;
    };
    handle leading_blank = figure_named("  Plot of something");
    handle plotter = figure_named("Plotter");
    handle lower = figure_named("plot");
    handle plot_window = handles().fighandle;
    rt.set_current_figure(fig); // the user closes the design window
    rt.close(fig);

    EXPECT_FALSE(rt.is_valid(fig));
    EXPECT_FALSE(rt.is_valid(plot_window));
    EXPECT_FALSE(rt.is_valid(leading_blank));
    EXPECT_TRUE(rt.is_valid(plotter));
    EXPECT_TRUE(rt.is_valid(lower));
    EXPECT_TRUE(svc.ended());
    // Whatever the request does with hidden handles on its way, the setting has to be off when it
    // is finished.
    EXPECT_EQ(rt.show_hidden_handles(), "off");
}

TEST_F(started_program, ClosingThePlotWindowAloneKeepsTheProgram) {
    handle plot_window = handles().fighandle;
    rt.close(plot_window);
    EXPECT_FALSE(rt.is_valid(plot_window));
    EXPECT_TRUE(rt.is_valid(fig));
    EXPECT_FALSE(svc.ended());
    // Closing the plot window does not clear the handle in the design window's record, so code
    // that uses fighandle has to ask is_valid first.
    EXPECT_EQ(handles().fighandle, plot_window); // names a window that is gone
}

TEST_F(started_program, AnUnknownNamePrintsTheRuntimeErrorAndChangesNothing) {
    pll_handles before = handles();
    // The call returns normally: the error becomes a console event and the text of lasterr, while
    // the stored record remains equal to the copy taken before.
    rt.dispatch("no_such_Callback", h("fo_value"));
    EXPECT_EQ(svc.take_events(),
              (std::vector<service_event>{
                  {kind::console, "Undefined function 'no_such_Callback'", "", {}}}));
    EXPECT_EQ(handles(), before);
    EXPECT_EQ(rt.lasterr(), "Undefined function 'no_such_Callback'");
}

TEST_F(started_program, AFailingCallbackLosesItsUnsavedStateButKeepsControlChanges) {
    // The callback gets the record by value, so the new LastFile is lost when the throw leaves
    // before anything is stored. set_string acts on the runtime's control at once, so that change
    // survives.
    program.define("failing_Callback", [](runtime& r, handle, pll_handles hs) {
        hs.LastFile = "lost.mat";
        r.set_string(hs.fo_value, "kept");
        throw runtime_error("something went wrong");
    });
    rt.dispatch("failing_Callback", h("apply"));
    EXPECT_EQ(svc.take_events(),
              (std::vector<service_event>{{kind::console, "something went wrong", "", {}}}));
    EXPECT_EQ(handles().LastFile, "");
    EXPECT_EQ(text("fo_value"), "kept");
    EXPECT_TRUE(rt.is_valid(fig));
}

TEST_F(started_program, TheCommandLineNamesAFunctionToRun) {
    // The first argument is the function to run, whereas an empty list, as in the test of the
    // absent layout folder, runs the start-up.
    program.main({"no_such_function", "x"});
    EXPECT_EQ(svc.take_events(),
              (std::vector<service_event>{
                  {kind::console, "Undefined function 'no_such_function'", "", {}}}));
    // Fetched before the close request, since the record goes away with the design window that
    // holds it.
    handle plot_window = handles().fighandle;
    program.main({"close_req_function"});
    EXPECT_TRUE(svc.ended());
    EXPECT_FALSE(rt.is_valid(plot_window));
}

TEST_F(started_program, MenuHeadersAndResultFieldsDoNothing) {
    pll_handles before = handles();
    // Each of these controls has a callback name that must resolve: an undefined one would leave a
    // console event and fail the check on the events.
    for (const char* tag : {"file_menu", "edit", "Templates", "k_value", "fp_value", "fz_value",
                            "qp_value", "jitter_value"})
        rt.dispatch(rt.get(h(tag)).callback, h(tag));
    EXPECT_TRUE(svc.events().empty());
    EXPECT_EQ(handles(), before);
}

TEST_F(started_program, RetrieveSdOrderReturnsTheFirstSelectedOrder) {
    EXPECT_EQ(retrieve_sd_order(rt, handles()), 0);
    const char* radios[] = {"sd_order1_radio", "sd_order2_radio", "sd_order3_radio",
                            "sd_order4_radio", "sd_order5_radio"};
    // Runs downwards without switching anything off, so at i = 2 the radios for orders 3, 4 and 5
    // are all on and the answer must be 3. Running upwards would keep giving 1 and show nothing
    // about the other orders. Setting values directly does not make the radios exclude each other.
    for (int i = 4; i >= 0; --i) {
        rt.set_value(h(radios[i]), 1);
        EXPECT_EQ(retrieve_sd_order(rt, handles()), i + 1);
    }
}

} // namespace
} // namespace window_test

namespace window_test {
namespace {

TEST(EngineSink, ReportsGoThroughTheServices) {
    headless_services s;
    services_dialog_sink sink(s);
    // The calls go through the base class, as the engine makes them, so the test also shows that
    // the sink overrides that interface.
    loop_engine::dialog_sink& engine_side = sink;
    engine_side.error_dialog("Error: fo <= 0.0!", "fo <= 0.0");
    engine_side.console_line("error:  order must be 1, 2 or 3");
    EXPECT_EQ(s.events(), (std::vector<service_event>{
                              {kind::error_dialog, "Error: fo <= 0.0!", "fo <= 0.0", {}},
                              {kind::console, "error:  order must be 1, 2 or 3", "", {}}}));
}

} // namespace
} // namespace window_test

namespace window_test {
namespace {

TEST_F(started_program, PropertiesByName) {
    handle fo = h("fo_value");
    // A property is addressed by its name as text and its value travels as a field_value, so a
    // wrong type can only be noticed while running.
    rt.set_property(fo, "String", std::string("1e6"));
    rt.set_property(fo, "Enable", std::string("off"));
    EXPECT_EQ(rt.get_property(fo, "String"), field_value(std::string("1e6")));
    EXPECT_EQ(ctl("fo_value").enable, "off");
    rt.set_property(h("vco_toggle"), "Value", 1.0);
    EXPECT_EQ(rt.get_property(h("vco_toggle"), "Value"), field_value(1.0));
    EXPECT_EQ(rt.get_property(h("vco_toggle"), "Max"), field_value(1.0));
    // String takes only text and Value only a number. Neither is converted, so even "1" is refused
    // for Value, and an unknown property name throws as well.
    EXPECT_THROW(rt.set_property(fo, "String", 3.0), runtime_error);
    EXPECT_THROW(rt.set_property(fo, "Value", std::string("1")), runtime_error);
    EXPECT_THROW(rt.get_property(fo, "Colour"), runtime_error);
}

} // namespace
} // namespace window_test
