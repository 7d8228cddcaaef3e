#pragma once

// A dialog sink that drops what the engine says: the benchmarks time the
// work, not the messages.
#include "engine/dialog_sink.h"

#include <string>

namespace bench {

struct quiet_sink : loop_engine::dialog_sink {
    void error_dialog(const std::string&, const std::string&) override {}
    void console_line(const std::string&) override {}
};

} // namespace bench
