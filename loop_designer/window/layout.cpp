/*
 * Builds the design window and the plot window as trees of runtime objects, and registers the two
 * builders under the names by which the layouts are opened. The design window grows panel by
 * panel: each block makes a local panel_builder, which creates the panel and then puts controls on
 * that panel's own grid, and the menus come last. The tags given here tie the layout to the rest
 * of the program, since callback names are derived from them. The styling of the plot window is
 * separate: it takes the handles of a plot window that exists already, so it can be repeated.
 */
#include "window/layout.h"

#include "window/control_builders.h"

namespace loop_window {

namespace {

// Builds the controls of one panel row by row.
class panel_builder {
  public:
    // Creates the panel at once, so the controls added later have a parent. The cell is a place on
    // the figure's grid, while the cells passed to the other methods count within the panel.
    panel_builder(runtime& rt, handle figure, const std::string& title, grid_cell where)
        : rt_(rt), panel_(add_panel(rt, figure, title, where)) {}

    // The other methods all end here. A cell reads row, column, row span, column span. The handle
    // is returned so that a caller can restyle the control after it is made.
    handle add(control_style style, const std::string& tag, const std::string& text, grid_cell cell,
               const std::string& tooltip = {}) {
        // A static text or a control without a tag gets an empty callback name. For the rest the
        // name comes from the tag, so renaming a tag also changes the callback that the control
        // asks for.
        const bool acts = !tag.empty() && style != control_style::text;
        return add_control(rt_, panel_,
                           {style, tag, text, cell, acts ? callback_of(tag) : "", tooltip});
    }

    // Passes an empty tag, so a label cannot be looked up by tag later; text that has to change at
    // run time needs a tagged control.
    void label(const std::string& text, int row, int col, int col_span = 1) {
        add(control_style::text, {}, text, {row, col, 1, col_span});
    }
    void radio(const std::string& tag, const std::string& text, int row, int col,
               const std::string& tooltip = {}) {
        add(control_style::radiobutton, tag, text, {row, col, 1, 1}, tooltip);
    }
    void toggle(const std::string& tag, const std::string& text, int row, int col,
                const std::string& tooltip = {}) {
        add(control_style::togglebutton, tag, text, {row, col, 1, 1}, tooltip);
    }
    // Unlike off_entry and result, this leaves the colour and the enable state as add made them.
    void entry(const std::string& tag, const std::string& text, int row, int col, int col_span,
               const std::string& tooltip) {
        add(control_style::edit, tag, text, {row, col, 1, col_span}, tooltip);
    }
    // A field that start-up switches off: grey from the start, as the
    // toggles leave a field they switch off.
    void off_entry(const std::string& tag, int row, int col, int col_span,
                   const std::string& tooltip) {
        handle h = add(control_style::edit, tag, "", {row, col, 1, col_span}, tooltip);
        // Changes the colour and not the enable state, so the grey alone does not stop typing.
        rt_.set_background_color(h, colours::disabled_grey);
    }
    // An edit field and not a label, because the value written later has to be found by its tag.
    // It is set inactive so that the user cannot type over a computed value.
    void result(const std::string& tag, int row, int col, int col_span) {
        handle h = add(control_style::edit, tag, "", {row, col, 1, col_span}, "Written by Apply");
        rt_.set_enable(h, "inactive");
    }

  private:
    // Held by reference: a builder must not outlive the runtime. The builders below are locals of
    // one block each.
    runtime& rt_;
    handle panel_ = 0;
};

const char* const list_tip = "One value, or a list such as [1e6 2e6] for a sweep";

} // namespace

// Returns the figure's handle. The panels share a grid of three rows and three columns: those in
// the left column take one cell each, while the noise and parasitics panels span rows 0 and 1
// above the alterations and the results. A new panel needs a free cell or a changed span.
handle build_design_layout(runtime& rt) {
    handle fig = rt.create(object_type::figure, 0, "figure1");
    rt.modify(fig, property::name, [](graphics_object& o) {
        o.name = "pll_gui";
        o.number_title = "off";
        o.handle_visibility = "callback";
        o.position = {20, 40, 1100, 600};
    });

    {
        panel_builder p(rt, fig, "Loop", {0, 0});
        p.label("Loop order", 0, 0);
        p.radio("order1_radio", "1", 0, 1, "First-order closed loop");
        p.radio("order2_radio", "2", 0, 2, "Second-order closed loop");
        p.radio("order3_radio", "3", 0, 3, "Third-order closed loop");
        p.label("Loop type", 1, 0);
        p.radio("type1_radio", "1", 1, 1, "Type 1: one integrator in the open loop");
        p.radio("type2_radio", "2", 1, 2, "Type 2: two integrators, with a zero at fz");
        p.label("fo (Hz)", 2, 0);
        // Spans columns 1 to 3, the width of the three order radios above it.
        p.entry("fo_value", "", 2, 1, 3, "Closed-loop bandwidth in Hz, e.g. 1e6");
        p.label("fz/fo", 3, 0);
        // Starts grey because the ratio applies to type 2 loops and no loop type is chosen yet.
        p.off_entry("fz_over_fo_value", 3, 1, 3,
                    "Open-loop zero over fo, at most 0.25 (type 2 only)");
    }
    {
        panel_builder p(rt, fig, "Filter shape", {1, 0});
        p.radio("butter_radio", "Butterworth", 0, 0);
        p.radio("bessel_radio", "Bessel", 0, 1);
        p.radio("cheby1_radio", "Chebyshev I", 1, 0);
        p.radio("cheby2_radio", "Chebyshev II", 1, 1);
        p.radio("elliptical_radio", "Elliptic", 2, 0);
        p.label("Passband ripple (dB)", 3, 0);
        p.off_entry("pripple_value", 3, 1, 1, "Passband ripple in dB (Chebyshev I and elliptic)");
        p.label("Stopband ripple (dB)", 4, 0);
        p.off_entry("sripple_value", 4, 1, 1,
                    "Stopband attenuation in dB (Chebyshev II and elliptic)");
    }
    {
        panel_builder p(rt, fig, "Plot", {2, 0});
        // The four kinds two by two above the limits they share.
        const auto kind = [&p](const char* tag, const char* text, int row, int col,
                               const char* tip) {
            // Goes through add because radio fixes the span at one column. With two columns each,
            // the radios start at columns 0 and 2 and so line up with the two pairs of label and
            // field below.
            p.add(control_style::radiobutton, tag, text, {row, col, 1, 2}, tip);
        };
        kind("pole_zero_radio", "Poles/zeros", 0, 0, "Closed-loop poles and zeros");
        kind("transfer_radio", "Transfer function", 0, 2, "Closed-loop frequency response");
        kind("step_radio", "Step response", 1, 0, "Closed-loop step response");
        kind("noise_radio", "Phase noise", 1, 2, "Output phase noise and RMS jitter");
        p.label("x from", 2, 0);
        // The prompt is the field's real content and not a number, so code that reads a limit
        // meets this text until something replaces it.
        p.entry("xmin_value", "Xmin?", 2, 1, 1, "Lower x limit of this plot kind");
        p.label("to", 2, 2);
        p.entry("xmax_value", "Xmax?", 2, 3, 1, "Upper x limit of this plot kind");
        p.label("y from", 3, 0);
        p.entry("ymin_value", "Ymin?", 3, 1, 1, "Lower y limit of this plot kind");
        p.label("to", 3, 2);
        p.entry("ymax_value", "Ymax?", 3, 3, 1, "Upper y limit of this plot kind");
    }
    {
        panel_builder p(rt, fig, "Noise sources", {0, 1, 2, 1});
        // Entries span the five columns of the sigma-delta order radios.
        p.label("Reference freq. (Hz)", 0, 0);
        p.entry("ref_freq_value", "", 0, 1, 5, "Reference frequency in Hz");
        p.label("Output freq. (Hz)", 1, 0);
        p.entry("out_freq_value", "", 1, 1, 5, "Output frequency in Hz (for the jitter)");
        p.toggle("ch_pump_toggle", "Detector", 2, 0, "Include the phase detector noise");
        p.off_entry("ch_pump_value", 2, 1, 5,
                    "Detector noise: level in dBc/Hz [, 1/f corner in Hz [, slope]]");
        p.toggle("vco_toggle", "VCO", 3, 0, "Include the VCO noise");
        p.off_entry("vco_value", 3, 1, 5,
                    "VCO noise: level in dBc/Hz at the offset [, 1/f corner in Hz [, slope]]");
        p.label("VCO offset (Hz)", 4, 0);
        p.off_entry("freq_offset_value", 4, 1, 5,
                    "Offset frequency in Hz at which the VCO level is given");
        p.toggle("sd_toggle", "Sigma-delta NTF", 5, 0,
                 "Use a typed sigma-delta noise transfer function");
        p.off_entry("sd_value", 5, 1, 5,
                    "Numerator, denominator in powers of z^-1, e.g. [1 -2 1],[1]");
        p.toggle("sd_order_toggle", "Standard NTF", 6, 0,
                 "Use the standard (1 - z^-1)^order noise transfer function");
        const char* digits[] = {"1", "2", "3", "4", "5"};
        // Digit i goes to column 1 + i, since column 0 holds the toggle: i = 0 gives
        // sd_order1_radio in column 1 and i = 4 gives sd_order5_radio in column 5. Starting from a
        // std::string makes the plus signs join text, which two plain character pointers cannot
        // do.
        for (int i = 0; i < 5; ++i)
            p.radio(std::string("sd_order") + digits[i] + "_radio", digits[i], 6, 1 + i,
                    std::string("Sigma-delta order ") + digits[i]);
    }
    {
        panel_builder p(rt, fig, "Alterations (relative)", {2, 1});
        // The stems and the labels are matched by index, so both arrays need the same order and
        // length, and the loop's bound of 4 must follow them. Stems go into the tags, labels are
        // what the user reads: i = 3 gives alter_qp_toggle, shown as Qp.
        const char* stems[] = {"k", "fp", "fz", "qp"};
        const char* labels[] = {"K", "fp", "fz", "Qp"};
        for (int i = 0; i < 4; ++i) {
            std::string stem = stems[i];
            p.toggle("alter_" + stem + "_toggle", labels[i], i, 0,
                     std::string("Sweep relative changes of ") + labels[i]);
            p.off_entry("alter_" + stem + "_value", i, 1, 1,
                        "Relative changes, e.g. [-0.1 0 0.1] for -10 %, 0, +10 %");
        }
    }
    {
        panel_builder p(rt, fig, "Parasitics", {0, 2, 2, 1});
        struct row {
            const char* stem;
            const char* label;
            const char* tip;
        };
        // The numbers in the stems and in the labels differ: par_pole3 is shown as Pole 2,
        // par_pole4 as Pole 3 and par_pole5 as Pole 4. Look controls up by the stem and name them
        // to the user by the label.
        const row rows[] = {
            {"par_pole1", "Pole 1 (Hz)", list_tip}, {"par_Q", "Q of pole 1", list_tip},
            {"par_pole3", "Pole 2 (Hz)", list_tip}, {"par_Q2", "Q of pole 2", list_tip},
            {"par_pole4", "Pole 3 (Hz)", list_tip}, {"par_pole5", "Pole 4 (Hz)", list_tip},
            {"par_zero1", "Zero 1 (Hz)", list_tip}, {"par_zero2", "Zero 2 (Hz)", list_tip},
        };
        int r = 0;
        // The order of the table is the order on screen. Each entry yields a toggle and a field on
        // one row, tagged with the stem plus _toggle or _value, so a new parasitic needs just one
        // more entry here.
        for (const row& x : rows) {
            std::string stem = x.stem;
            p.toggle(stem + "_toggle", x.label, r, 0, "Include this parasitic");
            p.off_entry(stem + "_value", r, 1, 1, x.tip);
            ++r;
        }
    }
    {
        panel_builder p(rt, fig, "Results", {2, 2});
        p.label("K", 0, 0);
        p.result("k_value", 0, 1, 1);
        p.label("fp (Hz)", 1, 0);
        p.result("fp_value", 1, 1, 1);
        p.label("fz (Hz)", 2, 0);
        p.result("fz_value", 2, 1, 1);
        p.label("Qp", 3, 0);
        p.result("qp_value", 3, 1, 1);
        p.label("RMS jitter", 4, 0);
        p.result("jitter_value", 4, 1, 1);
        // Placed with add directly because no shorthand makes push buttons; it spans both columns
        // below the five result rows.
        p.add(control_style::pushbutton, "apply", "Apply", {5, 0, 1, 2},
              "Design the loop and draw the plot (Ctrl+Return)");
    }

    // A header has to exist before its items, which take its handle as their parent. An ampersand
    // marks the letter that picks the entry from the keyboard.
    handle file = add_menu_header(rt, fig, "file_menu", "&File", true);
    add_menu_item(rt, file, "open", "&Open...", "Ctrl+O");
    add_menu_item(rt, file, "save", "&Save", "Ctrl+S");
    add_menu_item(rt, file, "saveas", "Save &As...", "Ctrl+Shift+S");
    add_menu_item(rt, file, "print", "&Print...", "Ctrl+P");
    add_menu_item(rt, file, "export_plot", "&Export Plot...", "Ctrl+E");
    add_menu_item(rt, file, "close", "&Close", "Ctrl+W");
    handle edit = add_menu_header(rt, fig, "edit", "&Edit", true);
    add_menu_item(rt, edit, "copy_param", "Copy &Parameters", "Ctrl+Shift+C");
    add_menu_item(rt, edit, "copy_plot", "Copy P&lot", "Ctrl+Alt+C");
    add_menu_item(rt, edit, "parts", "&Parts...", "Ctrl+Shift+P");
    handle templates = add_menu_header(rt, fig, "Templates", "&Templates", true);
    add_menu_item(rt, templates, "load_mask_data", "Load &Mask Data...", "Ctrl+M");
    return fig;
}

// The figure has the same tag as the design window, figure1, so the tag alone does not tell the
// two apart.
handle build_plot_layout(runtime& rt) {
    handle fig = rt.create(object_type::figure, 0, "figure1");
    rt.modify(fig, property::name, [](graphics_object& o) {
        o.name = "pll_plot";
        // The design window starts at x = 20 and is 1100 wide, so it ends at 1120; starting at
        // 1140 leaves a gap of 20 between the two.
        o.position = {1140, 40, 720, 540};
    });
    rt.create(object_type::axes, fig, "axes1");
    return fig;
}

void register_layouts(runtime& rt) {
    // The functions are passed without being called, so no window is made by registering. The .fig
    // names serve as keys and must match the name given when a layout is opened.
    rt.register_layout("pll_gui.fig", build_design_layout);
    rt.register_layout("pll_plot.fig", build_plot_layout);
}

// Expects valid handles for both the figure and its axes. It assigns fixed values throughout, so a
// second call on the same window leaves it as the first did.
void set_up_plot_window(runtime& rt, const plot_handles& plot) {
    rt.modify(plot.figure1, property::name, [](graphics_object& o) {
        o.visible = "on";
        o.handle_visibility = "on";
        o.integer_handle = "off";
        o.name = "Plot for Lumora";
        o.number_title = "off";
    });
    rt.modify(plot.axes1, property::axes_style, [](graphics_object& o) {
        o.line_width = 1.5;
        o.color = colours::black;
        o.x_color = colours::white;
        o.y_color = colours::white;
    });
    rt.set_color(plot.figure1, colours::black);
    // The figure's default reaches axes created later, while the axes that exist already keep
    // their own order. That is why the same colours are also set on axes1 directly.
    rt.modify(plot.figure1, property::axes_style,
              [](graphics_object& o) { o.default_axes_color_order = plot_colour_order(); });
    rt.modify(plot.axes1, property::axes_style,
              [](graphics_object& o) { o.color_order = plot_colour_order(); });
}

} // namespace loop_window
