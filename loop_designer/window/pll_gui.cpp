/*
 * Starts the design program and routes its callbacks by name. The constructor registers the
 * layouts, installs dispatch in the runtime and fills two maps: callbacks_ for functions that
 * receive the window record and plain_ for those that do not. start then opens the design window,
 * checks the shared home directory, opens the plot window and stores the record that dispatch
 * later reads for each callback. Errors thrown by a callback end in dispatch, which reports them
 * on the console.
 */
#include "window/pll_gui.h"

#include <algorithm>
#include <cctype>

#include "window/apply_callback.h"
#include "window/layout.h"
#include "window/optimum_callbacks.h"

namespace loop_window {

namespace {

const char* const home_title = "Error trying to locate VortanShared home directory";

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    // Moving on by the length of to keeps the search from matching inside text it has just
    // inserted. from must not be empty, since an empty pattern matches at every position.
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

std::string first_word(const std::string& s) {
    std::size_t b = 0;
    // The cast to unsigned char is needed because isspace is undefined for negative values, which
    // a plain char can have.
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    std::size_t e = b;
    while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e])))
        ++e;
    return s.substr(b, e - b);
}

// Step 11 of start-up: the controls that start-up sets, everything else as
// the layout has it.
void set_start_controls(runtime& rt, const pll_handles& h) {
    // Only the radio buttons to be switched on are set here; the others in their groups are not
    // touched.
    for (handle r : {h.order2_radio, h.type1_radio, h.pole_zero_radio, h.butter_radio})
        rt.set_value(r, 1);
    for (handle e : {h.ch_pump_value, h.vco_value, h.freq_offset_value, h.sd_value,
                     h.fz_over_fo_value, h.pripple_value, h.sripple_value}) {
        rt.set_string(e, "");
        rt.set_enable(e, "off");
    }
    for (handle e : {h.fo_value, h.xmin_value, h.xmax_value, h.ymin_value, h.ymax_value,
                     h.ref_freq_value, h.out_freq_value})
        rt.set_background_color(e, colours::white);
    for (handle e : {h.k_value, h.fp_value, h.fz_value, h.qp_value, h.jitter_value}) {
        rt.set_background_color(e, colours::black);
        rt.set_foreground_color(e, colours::result_text);
        rt.set_string(e, "");
    }
    for (handle e : {h.alter_k_value, h.alter_fp_value, h.alter_fz_value, h.alter_qp_value}) {
        rt.set_string(e, "");
        rt.set_enable(e, "off");
    }
    for (handle e : {h.par_pole1_value, h.par_Q_value, h.par_pole3_value, h.par_pole4_value,
                     h.par_pole5_value, h.par_zero1_value, h.par_zero2_value, h.par_Q2_value}) {
        rt.set_enable(e, "off");
        rt.set_string(e, "");
    }
}

} // namespace

// Every occurrence is replaced, and spaces inside the path go as well: "C:\My Tools" becomes
// "c:/MyTools".
std::string normalise_shared_home(std::string value) {
    replace_all(value, "\\", "/");
    replace_all(value, "C:", "c:");
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    return value;
}

void close_req_function(runtime& rt) {
    // Hidden handles are shown just long enough to read the current figure, then the caller's
    // setting returns. That must happen before the loop below, so that it lists the figures under
    // the original setting.
    std::string shown = rt.show_hidden_handles();
    rt.set_show_hidden_handles("on");
    handle current = rt.current_figure();
    rt.set_show_hidden_handles(shown);

    // The whole first word has to match: "Plot 2" is removed, "Plotter" is not. Validity is
    // checked before get because an earlier removal may have affected a later handle.
    for (handle fig : rt.root_children())
        if (rt.is_valid(fig) && first_word(rt.get(fig).name) == "Plot")
            rt.remove(fig);
    // The current figure can itself be a plot window that the loop has already removed.
    if (current != 0 && rt.is_valid(current))
        rt.remove(current);
    rt.exit_program();
}

// The array position gives the order, so index 2 means order 3. Should several radios be on, the
// lowest order wins.
int retrieve_sd_order(const runtime& rt, const pll_handles& handles) {
    const handle radios[] = {handles.sd_order1_radio, handles.sd_order2_radio,
                             handles.sd_order3_radio, handles.sd_order4_radio,
                             handles.sd_order5_radio};
    for (int i = 0; i < 5; ++i)
        if (rt.get(radios[i]).value == 1)
            return i + 1;
    return 0;
}

pll_gui_program::pll_gui_program(runtime& rt) : rt_(rt) {
    register_layouts(rt_);
    // The lambda holds this, so the program object must stay alive and in place for as long as the
    // runtime can dispatch to it. This is also why copying is deleted.
    rt_.set_dispatcher([this](const std::string& name, handle h) { dispatch(name, h); });

    define_plain("close_req_function", [](runtime& r, handle) { close_req_function(r); });
    // Menu headers only open their menus.
    for (const char* name : {"file_menu_Callback", "edit_Callback", "Templates_Callback"})
        define(name, [](runtime&, handle, pll_handles) {});
    define_apply_callback(*this);
    define_option_callbacks(*this);
    define_entry_callbacks(*this);
    define_parts_callbacks(*this);
    define_optimum_callbacks(*this);
}

// Erasing the name from the other map keeps each name in one map only. dispatch looks in plain_
// first, so a leftover entry there would hide the new callback.
void pll_gui_program::define(const std::string& name, pll_callback cb) {
    plain_.erase(name);
    callbacks_[name] = std::move(cb);
}

void pll_gui_program::define_plain(const std::string& name,
                                   std::function<void(runtime&, handle)> fn) {
    callbacks_.erase(name);
    plain_[name] = std::move(fn);
}

bool pll_gui_program::defines(const std::string& name) const {
    return callbacks_.count(name) != 0 || plain_.count(name) != 0;
}

// Only callbacks_ is searched, so a name registered with define_plain counts as undefined here.
// Nothing is caught, which lets the error end the calling callback too.
void pll_gui_program::call(const std::string& name, handle h, const pll_handles& handles) {
    auto it = callbacks_.find(name);
    if (it == callbacks_.end())
        throw runtime_error("Undefined function '" + name + "'");
    it->second(rt_, h, handles);
}

void pll_gui_program::dispatch(const std::string& name, handle h) {
    try {
        // Plain functions run without reading the window record, so the close request does not
        // depend on start having stored one.
        if (auto p = plain_.find(name); p != plain_.end()) {
            p->second(rt_, h);
            return;
        }
        auto it = callbacks_.find(name);
        if (it == callbacks_.end())
            throw runtime_error("Undefined function '" + name + "'");
        // The record is read afresh for each dispatch and handed over by value. A callback that
        // changes its copy has to store it, or the change is lost.
        it->second(rt_, h, rt_.guidata<pll_handles>(h));
    } catch (const std::exception& e) {
        rt_.set_lasterr(e.what());
        rt_.console(e.what());
    }
}

void pll_gui_program::main(const std::vector<std::string>& words) {
    if (words.empty()) {
        try {
            start();
        } catch (const std::exception& e) {
            // An unreadable layout ends start-up with the runtime's report.
            rt_.set_lasterr(e.what());
            rt_.console(e.what());
        }
        return;
    }
    // dispatch does its own catching, unlike start above. Only the first word is used, and 0
    // stands for no control.
    dispatch(words.front(), 0);
}

handle pll_gui_program::start() {
    handle fig = rt_.openfig("pll_gui", "reuse");
    rt_.set_name(fig, "Lumora");
    // The close request is hooked up before the checks below, which may wait on a message box
    // while the window is already open.
    rt_.modify(fig, property::name,
               [](graphics_object& o) { o.close_request_fcn = "close_req_function"; });
    pll_handles handles = guihandles_of(rt_, fig);

    std::optional<std::string> env = rt_.getenv("VORTANSHAREDHOME");
    // A variable that is set but empty is treated like an unset one. Both failure paths close the
    // program and still return 0, so that nothing after them runs.
    if (!env || env->empty()) {
        rt_.services().message_box_wait(
            "Error:  UNIX environment variable VORTANSHAREDHOME is undefined!\n"
            "  -> you must fix this before VortanView will run\n",
            home_title);
        close_req_function(rt_);
        return 0;
    }
    std::string home = normalise_shared_home(*env);
    if (!runtime::isdir(home)) {
        rt_.services().message_box_wait(
            "Error:  UNIX environment variable VORTANSHAREDHOME points to an invalid directory " +
                home + "\n  -> you must fix this before Lumora will run",
            home_title);
        close_req_function(rt_);
        return 0;
    }
    handles.home = home;
    // home goes into the record before the plot window is opened. The local copy changes again
    // below, so it is stored a second time once the plot handles are known.
    store(rt_, fig, handles);

    handle plot_fig = rt_.openfig(home + "/MatlabGui/pll_plot.fig", "new");
    plot_handles plot = plot_guihandles_of(rt_, plot_fig);
    set_up_plot_window(rt_, plot);
    rt_.store_guidata(plot.figure1, plot);

    // The program's other fields hold their start values since the record
    // was made; start-up itself gives only the plot window's handles.
    handles.fighandle = plot.figure1;
    handles.axes1 = plot.axes1;
    store(rt_, fig, handles);

    // This comes last because it needs the control handles of the design window and, unlike the
    // steps above, changes no field of the record.
    set_start_controls(rt_, handles);
    return fig;
}

} // namespace loop_window
