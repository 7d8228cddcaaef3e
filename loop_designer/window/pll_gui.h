#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "window/parts_panel.h"
#include "window/pll_handles.h"
#include "window/runtime_names.h"

namespace loop_window {

// A callback of the design window: the control that fired and the caller's
// copy of the stored window state (the event argument is not used).
using pll_callback = std::function<void(runtime& rt, handle h, pll_handles handles)>;

// The program's entry point pll_gui: start-up, and the dispatch of every
// callback by name. Other parts of the program add their callbacks with
// define(); a name defined twice takes the later definition.
class pll_gui_program {
  public:
    // Registers the layouts and the callbacks of the window and becomes the
    // runtime's dispatcher.
    explicit pll_gui_program(runtime& rt);
    pll_gui_program(const pll_gui_program&) = delete;
    pll_gui_program& operator=(const pll_gui_program&) = delete;

    // pll_gui(): opens both windows and builds the window state. Returns the
    // design window, or 0 when start-up ended the program.
    handle start();

    // pll_gui(name, h, [], handles): runs the named function for control h
    // with the state stored in h's window. A failure is caught and its
    // message printed on the console; the entry returns normally.
    void dispatch(const std::string& name, handle h);

    // The runtime's main: no words start the program; a first word names a
    // function to run.
    void main(const std::vector<std::string>& words);

    // Calls a callback directly with the caller's copy of handles, as one
    // callback calls another. Failures propagate to the outer dispatch.
    void call(const std::string& name, handle h, const pll_handles& handles);

    void define(const std::string& name, pll_callback cb);
    // A function that takes no window state (close_req_function).
    void define_plain(const std::string& name, std::function<void(runtime&, handle)> fn);
    bool defines(const std::string& name) const;

    runtime& rt() { return rt_; }

    // The Parts window's model. The program keeps it rather than the
    // window state: the state is copied into every callback, and the last
    // Apply's read-outs (a curve's worth of data per sweep case) are too
    // large to copy that often.
    parts_panel& parts() { return parts_; }
    const parts_panel& parts() const { return parts_; }

  private:
    runtime& rt_;
    parts_panel parts_;
    std::map<std::string, pll_callback> callbacks_;
    std::map<std::string, std::function<void(runtime&, handle)>> plain_;
};

// Start-up's normalisation of VORTANSHAREDHOME: "\" to "/", "C:" to "c:",
// blanks removed.
std::string normalise_shared_home(std::string value);

// The close request of the design window: every visible figure whose name's
// first word is "Plot" goes, then the current figure, then the program ends.
void close_req_function(runtime& rt);

// The selected sigma-delta order, 1 to 5, or 0 when no order radio is on.
int retrieve_sd_order(const runtime& rt, const pll_handles& handles);

// guidata(h, handles) for the design window's record.
inline void store(runtime& rt, handle h, const pll_handles& handles) {
    rt.store_guidata(h, handles);
}

// The callbacks of the option groups and entry fields, registered by the
// program's constructor.
void define_option_callbacks(pll_gui_program& program);
void define_entry_callbacks(pll_gui_program& program);
void define_parts_callbacks(pll_gui_program& program);

} // namespace loop_window
