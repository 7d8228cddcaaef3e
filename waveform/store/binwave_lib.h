/* binwave_lib: reads the suite's block-format result files (versions 9601 and
 * 9602) for a host program through plain C calls.
 *
 * The library holds one loaded file at a time in a process-wide store; it is
 * not thread-safe, so a host calls it from one thread, one call at a time.
 * Calling order: pullwave once per file; reset_cur_sig_count, then lssig until
 * it yields "NULL", to learn the names; evalsig for each wanted signal with a
 * buffer of num_samples doubles; initialize to release the memory.
 *
 * Every call that can fail returns 0 on success and 1 on failure, with one
 * message in the caller's error buffer (at least BINWAVE_ERROR_TEXT_SIZE
 * bytes), which reads "NULL" after a successful pullwave. Paths and signal
 * names are at most 255 characters. */
#ifndef VORTAN_BINWAVE_LIB_H
#define VORTAN_BINWAVE_LIB_H

#include <stdio.h>

#include "frames.h"
#include "name_list.h"

#define BINWAVE_ERROR_TEXT_SIZE 936
#define BINWAVE_NAME_TEXT_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's view of the loaded file; pullwave fills in the counts and the
 * other calls check them against the store, so a stale record is told to
 * load again instead of receiving another file's data. */
typedef struct sig_file_info {
    const char* filename;
    int num_sigs;
    int num_samples;
} sig_file_info;

int pullwave(sig_file_info* file_info, char* error_msg);
int lssig(sig_file_info* file_info, char* signal_name, char* error_msg);
int evalsig(sig_file_info* file_info, const char* signal_name, double* values, char* error_msg);
void initialize(void);
int reset_cur_sig_count(void);

/* The frame reader's operations (library build), for hosts that walk the
 * frames themselves. The caller fills error_msg with "NULL" before a load; a
 * message is written only over "NULL". */
int load_data_from_file(const char* filename, header_frame* first_header, data_frame* first_data,
                        int* num_sigs, int* num_samples, char* error_msg);
int extract_signal_names(header_frame* first_header, int num_sigs, name_list* first_name,
                         const char* filename, char* error_msg);
int fread_int_values(FILE* file, int* values, int num_bytes, const char* filename, char* error_msg);
int fread_char_values(FILE* file, char* values, int count);
int fread_float_values(FILE* file, float* values, int count);
int fread_double_values(FILE* file, double* values, int count);
header_frame* init_header_frame(void);
data_frame* init_data_frame(void);
int create_data_frame_buf(data_frame* frame);
void free_header_frames(header_frame* first);
void free_data_frames(data_frame* first);
void print_header_frames(const header_frame* first);

#ifdef __cplusplus
}
#endif

#endif
