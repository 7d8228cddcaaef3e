/*
 * Sends the readers' allocations, frees and console output through one table shared by the whole
 * program. spice_free uses the table in force at that moment, so a block must be freed under the
 * same table that allocated it.
 */
#include "spice_data_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void* plain_calloc(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}

void plain_free(void* p) {
    std::free(p);
}

void plain_print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

spice_data_host current = {plain_calloc, plain_free, plain_print};

} // namespace

const spice_data_host& spice_data_current_host() {
    return current;
}

spice_data_host spice_data_set_host(const spice_data_host& host) {
    spice_data_host previous = current;
    current = host;
    return previous;
}

spice_data_host spice_data_plain_host() {
    return {plain_calloc, plain_free, plain_print};
}

void* spice_calloc(std::size_t count, std::size_t size) {
    // Dividing finds an overflowing product without computing it; the zero tests come first and
    // keep the division valid.
    if (count == 0 || size == 0 || count > static_cast<std::size_t>(-1) / size) {
        return nullptr;
    }
    return current.calloc_fn(count, size);
}

void spice_free(void* p) {
    if (p != nullptr) {
        current.free_fn(p);
    }
}

void spice_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf only measures and uses up args, so the second needs its own copy.
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length means the formatting failed, and nothing is printed.
    if (needed >= 0) {
        std::string text(static_cast<std::size_t>(needed), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        current.print_fn(text.c_str());
    }
    va_end(again);
}
