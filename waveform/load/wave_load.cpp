/*
 * Loads a waveform by peeking at its head, rewinding, and passing the same source to the reader
 * chosen for it. Opening by path adds only the opening step and then follows the same route.
 * Failures leave as load_error.
 */
#include "wave_load.h"

#include "format_choice.h"
#include "library_conventions.h"
#include "loaders.h"

#include <cstdint>

namespace vortan::waveform {

[[noreturn]] void fail_with(const char* text) {
    throw load_error(text);
}

std::string cannot_open(const std::string& path) {
    char text[error_text_size];
    write_message(text, "Error using pullwave('%s'):\n  -> file can't be opened", path.c_str());
    return text;
}

wave_file load_file(const std::string& path) {
    file_source file(path.c_str());
    if (!file.is_open())
        throw load_error(cannot_open(path));
    return load_source(file, path);
}

wave_file load_source(byte_source& source, const std::string& path) {
    unsigned char head[head_size] = {};
    const std::size_t got = source.read(head, sizeof head);
    // The readers expect the first byte, so a source that cannot go back after the peek is
    // reported as one that cannot be opened.
    if (!source.rewind())
        throw load_error(cannot_open(path));
    switch (kind_of(head, got)) {
    case file_kind::block:
        return load_block(source, path);
    case file_kind::ngspice:
        return load_ngspice(source, path);
    case file_kind::hspice:
        break;
    }
    return load_hspice(source, path);
}

} // namespace vortan::waveform
