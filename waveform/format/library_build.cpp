/*
 * Backs the frame reader with zero-filled calloc memory, standard output and a caller-owned error
 * buffer; a block from allocate goes back through release, because free is the match for calloc.
 */
#include "library_build.h"

#include "failure_texts.h"
#include "library_conventions.h"

#include <cstdio>
#include <cstdlib>

namespace vortan::waveform {

void* library_host::allocate(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}

void library_host::release(void* block) noexcept {
    std::free(block);
}

void library_host::fail(read_failure what) {
    if (error_text_ == nullptr)
        return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // An empty string replaces a null path, which %s must not receive.
    write_first_message(error_text_, library_text(what), path_ != nullptr ? path_ : "");
#pragma GCC diagnostic pop
}

void library_host::console(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace vortan::waveform
