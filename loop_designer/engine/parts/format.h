#pragma once

#include <cstdio>
#include <string>

namespace loop_engine::parts {

// printf-style text for the refusal messages.
template <class... A> std::string text(const char* format, A... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

} // namespace loop_engine::parts
