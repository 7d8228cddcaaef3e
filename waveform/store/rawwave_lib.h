/* rawwave_lib: reads ngspice raw files for a host program through plain C
 * calls. The host loads a file with pullwave, lists its variable names with
 * lssig and fetches one variable at a time with evalsig (real values) or
 * evalsig_complex (the real and imaginary parts of an AC analysis).
 *
 * Every call that can fail returns 0 on success and 1 on failure and then
 * holds one message in the caller's error buffer of at least
 * RAWWAVE_ERROR_BUFFER_SIZE bytes. Paths and names are at most 255
 * characters. The library keeps one loaded file per process; calls are not
 * to be made from two threads at once. */
#ifndef RAWWAVE_LIB_H
#define RAWWAVE_LIB_H

#include <stdio.h>

#include "name_list.h" /* struct name_list, init_name_list, free_name_list */

#ifdef __cplusplus
extern "C" {
#endif

#define RAWWAVE_ERROR_BUFFER_SIZE 936
#define RAWWAVE_NAME_BUFFER_SIZE 256
#define RAWWAVE_FRAME_VALUES 2048

/* The caller's view of a loaded file. pullwave fills in the six counts; the
 * other calls compare them with what the library holds, so that a caller
 * with a stale record is told to load again instead of getting wrong data. */
struct sig_file_info {
    const char* filename;
    int num_sigs;             /* variables, the independent variable included */
    int num_samples;          /* points */
    int num_sig_vals;         /* values kept per point: 2 * num_sigs - 1 when complex */
    int analysis_type;        /* 0 transient, 1 AC, 2 DC, 3 operating point, 4 noise */
    int complex_data_flag;    /* 1 for complex values (AC) */
    int operating_point_flag; /* 1 when the file held no swept plot, only an operating point */
};

/* A run of kept values, point after point; every frame but the last is full. */
struct data_frame {
    double* vals;
    int fill;
    int capacity;
    struct data_frame* next;
};

int pullwave(struct sig_file_info* info, char* error);
int lssig(struct sig_file_info* info, char* name, char* error);
int evalsig(struct sig_file_info* info, const char* signal, double* values, char* error);
int evalsig_complex(struct sig_file_info* info, const char* signal, double* real_parts,
                    double* imag_parts, char* error);
void initialize(void);
int reset_cur_sig_count(void);

/* The reading steps that pullwave runs, for hosts that drive them. */
int load_data_from_file(const char* filename, char* error);
int ngsp_allocate_sf(FILE* file, const char* filename, char* error);
int ngsp_determine_variables(FILE* file, const char* filename, char* error);
int ngsp_read_data(FILE* file, const char* filename, char* error);
int fread_double_values(double* value, FILE* file);

struct data_frame* init_data_frame(void);
void free_data_frames(struct data_frame* first);

#ifdef __cplusplus
}
#endif

#endif
