/* Frames of the block-format frame reader: the file held in memory as two
 * singly linked chains, one frame per block, in file order.
 *
 * header_frame holds the text of one header block, data_frame the values of
 * one data block in their stored width (32-bit floats for 9601 files, 64-bit
 * doubles for 9602). The caller creates and owns the first frame of each
 * chain; the reader appends the rest. Plain C layout, because binwave_lib
 * hands these records to hosts as they are.
 *
 * VORTAN_OLD_FILE_FLAG is 1 when the last load found big-endian block words
 * (the old layout), 0 otherwise. */
#ifndef VORTAN_WAVEFORM_FRAMES_H
#define VORTAN_WAVEFORM_FRAMES_H

#define HEADER_FRAME_TEXT_SIZE 8192
#define DATA_FRAME_VALUES 2048

typedef struct header_frame {
    char text[HEADER_FRAME_TEXT_SIZE];
    int len; /* valid bytes in text */
    struct header_frame* next;
} header_frame;

typedef struct data_frame {
    float* fvals;  /* DATA_FRAME_VALUES floats when bits is 32, else NULL */
    double* dvals; /* DATA_FRAME_VALUES doubles when bits is 64, else NULL */
    int count;     /* values held */
    int bits;      /* 32 or 64 */
    struct data_frame* next;
} data_frame;

#ifdef __cplusplus
extern "C" {
#endif

extern int VORTAN_OLD_FILE_FLAG;

#ifdef __cplusplus
}
#endif

#endif
