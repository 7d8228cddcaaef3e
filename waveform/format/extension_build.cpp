#include "extension_build.h"

#include "failure_texts.h"

#include <string>

namespace vortan::waveform {

void extension_host::fail(read_failure what) {
    if (what == read_failure::cannot_open)
        host_raise(extension_text(what));
    else
        host_print(extension_text(what));
}

void extension_host::note_old_layout() {
    host_print(old_layout_notice);
}

void extension_host::console(std::string_view text) {
    // The console takes NUL-terminated text; header text may hold NULs, which
    // would only cut the dump short, so it is printed piece by piece.
    std::string piece;
    for (char c : text) {
        if (c == '\0') {
            host_print(piece.c_str());
            piece.clear();
        } else {
            piece += c;
        }
    }
    host_print(piece.c_str());
}

} // namespace vortan::waveform
