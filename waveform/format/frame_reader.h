// The block-format frame reader: turns a file of header and data blocks into
// a chain of header frames, a chain of data frames, the signal count and the
// sample count, and then extracts the signal names.
//
// Every operation takes the reader_host of its build (library_build.h,
// extension_build.h), which decides where memory comes from, how failures
// are reported and what a failure returns (1 or -1). Bytes come through a
// byte_source, so tests and fuzzers read from memory.
//
// Calling order: create the first header frame, data frame and name node;
// load; on success extract the names with the num_sigs the load returned;
// read the values out of the data chain; free the chains. A failed load
// leaves what it read in the caller's chains, for the caller to free.
#pragma once

#include "byte_source.h"
#include "frames.h"
#include "name_list.h"
#include "reader_host.h"
#include "value_sink.h"

#include <cstddef>

namespace vortan::waveform {

inline constexpr int header_block_type = 112;
inline constexpr int data_block_type = 128;

header_frame* init_header_frame(reader_host& host);
data_frame* init_data_frame(reader_host& host);
// Allocates the 2048-value buffer of the frame's width (bits); returns 2048,
// or 0 when memory runs out.
int create_data_frame_buf(reader_host& host, data_frame* frame);
void free_header_frames(reader_host& host, header_frame* first);
void free_data_frames(reader_host& host, data_frame* first);
void print_header_frames(reader_host& host, const header_frame* first);

// Reads `bytes` bytes (a multiple of 4) through a temporary buffer and decodes
// bytes/4 ints in the order VORTAN_OLD_FILE_FLAG selects (0 little-endian,
// 1 big-endian). Returns the number of bytes read, or -1 when the temporary
// buffer cannot be had.
int fread_int_values(reader_host& host, byte_source& source, int* values, std::size_t bytes);
// Raw reads, no conversion: the number of items read.
std::size_t fread_char_values(byte_source& source, char* values, std::size_t count);
std::size_t fread_float_values(byte_source& source, float* values, std::size_t count);
std::size_t fread_double_values(byte_source& source, double* values, std::size_t count);

// The signal count N of header positions 0-3 (zero or less when unusable).
int header_signal_count(const header_frame* first_header);

// The load proper, from any byte source, handing the values to `sink`.
// Returns 0 or host.failure_result().
int load_blocks(reader_host& host, byte_source& source, header_frame* first_header,
                value_sink& sink, int* num_sigs, int* num_samples);
// Opens `path` as raw bytes and loads it into `sink`.
int load_blocks_from_file(reader_host& host, const char* path, header_frame* first_header,
                          value_sink& sink, int* num_sigs, int* num_samples);

// The load into the frame chain. Returns 0 or host.failure_result().
int load_frames(reader_host& host, byte_source& source, header_frame* first_header,
                data_frame* first_data, int* num_sigs, int* num_samples);
// Opens `path` as raw bytes and loads it; the file is closed on every exit.
int load_data_from_file(reader_host& host, const char* path, header_frame* first_header,
                        data_frame* first_data, int* num_sigs, int* num_samples);

// Fills the name chain from the header text. Returns 0 or
// host.failure_result().
int extract_signal_names(reader_host& host, const header_frame* first_header, int num_sigs,
                         name_list* first_name);

} // namespace vortan::waveform
