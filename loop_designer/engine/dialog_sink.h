#pragma once

#include <string>

namespace loop_engine {

// Where the engine's user-facing reports go. The engine computes; it never
// shows anything itself. The window code implements this with its runtime
// services (a modal errordlg that does not wait, and the console), tests
// implement it by recording the calls in order.
class dialog_sink {
  public:
    virtual ~dialog_sink() = default;

    // A modal error dialog with this message and title. The engine does not
    // wait for the user: the call must return at once.
    virtual void error_dialog(const std::string& message, const std::string& title) = 0;

    // One console line, without its line end (the impossible order and type
    // reports, "error:  ...").
    virtual void console_line(const std::string& line) = 0;
};

} // namespace loop_engine
