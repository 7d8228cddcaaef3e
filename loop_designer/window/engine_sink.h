#pragma once

#include <string>

#include "engine/dialog_sink.h"
#include "runtime/services.h"
#include "window/runtime_names.h"

namespace loop_window {

// The engine's reports go through the runtime's services: errors as modal
// dialogs that do not wait, impossible cases as console lines.
class services_dialog_sink : public loop_engine::dialog_sink {
  public:
    explicit services_dialog_sink(runtime_services& s) : services_(s) {}
    void error_dialog(const std::string& message, const std::string& title) override {
        services_.error_dialog(message, title);
    }
    void console_line(const std::string& line) override { services_.console_line(line); }

  private:
    runtime_services& services_;
};

} // namespace loop_window
