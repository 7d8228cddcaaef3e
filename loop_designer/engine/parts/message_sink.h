#pragma once

#include "engine/dialog_sink.h"

#include <string>

namespace loop_engine::parts {

// Keeps the first dialog's message instead of showing it: the parts
// read-outs report refusals as text beside their values, never as dialogs.
struct message_sink : dialog_sink {
    std::string first_message;
    void error_dialog(const std::string& message, const std::string&) override {
        if (first_message.empty())
            first_message = message;
    }
    void console_line(const std::string&) override {}
};

} // namespace loop_engine::parts
