#pragma once

#include <cstdio>
#include <string>

namespace loop_engine::parts {

// The refusal messages' numbers written into their sentence: printf's
// format and arguments, as a string (at most 255 characters).
template <class... A> std::string formatted(const char* format, A... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

} // namespace loop_engine::parts
