#pragma once

#include "engine/dialog_sink.h"

#include <string>
#include <vector>

namespace loop_engine::testing {

// Keeps every dialog and console line in the order the engine raised them.
struct recording_sink : dialog_sink {
    struct dialog {
        std::string message;
        std::string title;
        bool operator==(const dialog&) const = default;
    };
    std::vector<dialog> dialogs;
    std::vector<std::string> console;

    void error_dialog(const std::string& message, const std::string& title) override {
        dialogs.push_back({message, title});
    }
    void console_line(const std::string& line) override { console.push_back(line); }
};

} // namespace loop_engine::testing
