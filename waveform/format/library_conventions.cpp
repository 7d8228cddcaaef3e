/*
 * Formats messages into caller buffers, cutting each to 936 bytes with its terminator.
 * Stale-record messages are built in two steps, a prefix chosen by whether a signal name is given
 * and then a shared remainder; the others are formatted in one. write_first_message needs a buffer
 * that was set to "NULL" beforehand, as write_null does, because other content makes it return
 * without writing.
 */
#include "library_conventions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vortan::waveform {

namespace {

void vwrite(char* buffer, const char* format, std::va_list args) {
    // vsnprintf never writes past the size and always terminates.
    std::vsnprintf(buffer, error_text_size, format, args);
}

// The evalsig form names the signal; the lssig form does not.
void write_with_caller(char* buffer, const char* signal, const char* lssig_text,
                       const char* evalsig_text, const char* rest_format, ...)
    __attribute__((format(printf, 5, 6)));

void write_with_caller(char* buffer, const char* signal, const char* lssig_text,
                       const char* evalsig_text, const char* rest_format, ...) {
    // evalsig_text is itself the format and must hold exactly one %s; lssig_text is printed as
    // plain data.
    int used = signal == nullptr ? std::snprintf(buffer, error_text_size, "%s", lssig_text)
                                 : std::snprintf(buffer, error_text_size, evalsig_text, signal);
    // snprintf returns the length it wanted, not what it stored. The evalsig prefix takes 31
    // characters plus the name: "clk" gives 34 and leaves 902 bytes, while a 904-character name
    // gives 935, a full buffer, so the remainder is dropped before buffer + used can pass the end.
    if (used < 0 || static_cast<std::size_t>(used) >= error_text_size - 1)
        return;
    std::va_list args;
    va_start(args, rest_format);
    std::vsnprintf(buffer + used, error_text_size - static_cast<std::size_t>(used), rest_format,
                   args);
    va_end(args);
}

constexpr const char* stale_lssig = "Error using lssig:  ";
constexpr const char* stale_evalsig = "Error using evalsig('%s'):\n  ->  ";

} // namespace

// A macro rather than a constant, so that it joins the adjacent literal into one format. Its %s
// takes record_path first, and each tail closes the parenthesis opened here.
#define VORTAN_STALE_REST                                                                          \
    "internal data storage needs to be updated\n"                                                  \
    "  ---> need to rerun pullwave on file '%s'\n"                                                 \
    "       (Note that "

void write_null(char* buffer) {
    // sizeof counts the terminator, so five bytes are written.
    std::memcpy(buffer, null_text, sizeof null_text);
}

bool reads_null(const char* buffer) {
    return std::strcmp(buffer, null_text) == 0;
}

void write_message(char* buffer, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vwrite(buffer, format, args);
    va_end(args);
}

void write_first_message(char* buffer, const char* format, ...) {
    if (!reads_null(buffer))
        return;
    std::va_list args;
    va_start(args, format);
    vwrite(buffer, format, args);
    va_end(args);
}

bool copy_path(char (&store)[path_text_size], const char* path) {
    if (path == nullptr)
        return false;
    // Reads at most 256 bytes, so an overlong path yields 256 and is refused with the store
    // untouched; 255 characters still fit with their NUL.
    std::size_t length = strnlen(path, path_text_size);
    if (length >= path_text_size)
        return false;
    std::memcpy(store, path, length + 1);
    return true;
}

bool same_path(const char* stored, const char* path) {
    // Compares bytes, so "a" and "./a" count as different files.
    return path != nullptr && std::strcmp(stored, path) == 0;
}

void write_path_too_long(char* buffer, const char* path) {
    write_message(
        buffer, "Error using pullwave('%s'):\n  -> file name is longer than 255 characters", path);
}

void write_need_pullwave(char* buffer, const char* signal) {
    if (signal == nullptr)
        write_message(buffer, "Error using lssig: need to first run pullwave before using lssig");
    else
        write_message(buffer,
                      "Error using evalsig('%s'):\n  -> need to first run pullwave before using "
                      "evalsig",
                      signal);
}

void write_stale_path(char* buffer, const char* signal, const char* record_path,
                      const char* stored_path) {
    write_with_caller(buffer, signal, stale_lssig, stale_evalsig,
                      VORTAN_STALE_REST "file represented in data storage is '%s')", record_path,
                      stored_path);
}

void write_stale_count(char* buffer, const char* signal, const char* record_path, const char* field,
                       int stored, int assumed) {
    // The tail reads, for example, "num_sigs in data storage is 5 compared to assumed value of
    // 4)".
    write_with_caller(buffer, signal, stale_lssig, stale_evalsig,
                      VORTAN_STALE_REST "%s in data storage is %d compared to assumed value of %d)",
                      record_path, field, stored, assumed);
}

void write_missing_signal(char* buffer, const char* signal, const char* record_path) {
    write_message(buffer,
                  "Error using evalsig('%s'):\n  -> signal '%s' does not exist as of the last "
                  "pullwave\n       of file '%s'",
                  signal, signal, record_path);
}

void write_frames_too_short(char* buffer, const char* signal) {
    write_message(buffer, "error using evalsig('%s'): data frame too short!\n", signal);
}

} // namespace vortan::waveform
