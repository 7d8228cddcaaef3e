// Conventions that the waveform C libraries (binwave_lib, rawwave_lib) share
// with their hosts: fixed caller buffers, the "NULL" text that an untouched
// error buffer and the end of a listing read, bounded message writes, and the
// messages of the listing and fetching calls that tell a stale caller record
// from a current one. Keeping the texts here keeps both libraries word for
// word alike.
#pragma once

#include <cstddef>

namespace vortan::waveform {

// Caller buffers: an error text of at least 936 bytes, a signal name of at
// least 256, and the store's own copy of the path (255 characters and NUL).
inline constexpr std::size_t error_text_size = 936;
inline constexpr std::size_t name_text_size = 256;
inline constexpr std::size_t path_text_size = 256;

inline constexpr char null_text[] = "NULL";

// Writes "NULL" (into an error buffer, or a name buffer at the end of a list).
void write_null(char* buffer);
bool reads_null(const char* buffer);

// printf-style message into an error buffer, cut to fit error_text_size.
void write_message(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same, but only over "NULL": a routine that finds a message already
// written by something it called keeps that one, so the first failure of a
// call chain is the one the host sees.
void write_first_message(char* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Copies `path` into a store's path field. A path longer than 255 characters
// (or none) is refused rather than cut: a cut path could later compare equal
// to a different file.
bool copy_path(char (&store)[path_text_size], const char* path);

// Whether the caller's path names the stored file. A null path never does.
bool same_path(const char* stored, const char* path);

// "Error using pullwave('%s'):\n  -> file name is longer than 255 characters"
void write_path_too_long(char* buffer, const char* path);

// Messages of the listing and fetching calls. `signal` selects the form:
// nullptr for lssig, the requested name for evalsig (and evalsig_complex).
void write_need_pullwave(char* buffer, const char* signal);
void write_stale_path(char* buffer, const char* signal, const char* record_path,
                      const char* stored_path);
// `field` is the record field that differs ("num_sigs", "num_samples", ...).
void write_stale_count(char* buffer, const char* signal, const char* record_path, const char* field,
                       int stored, int assumed);
void write_missing_signal(char* buffer, const char* signal, const char* record_path);
void write_frames_too_short(char* buffer, const char* signal);

} // namespace vortan::waveform
