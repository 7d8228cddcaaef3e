/* A plain C host built against rawwave_lib's header and shared library: the
 * record and frame layouts a host compiles in must be the library's, and the
 * entry points must link and answer. */
#include "rawwave_lib.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* The struct holds the path as a pointer, not as characters: 8 bytes for it plus six ints of 4
   bytes make 32. These numbers therefore fit a target with 8-byte pointers and 4-byte ints. */
_Static_assert(sizeof(struct sig_file_info) == 32, "sig_file_info: a path and six ints");
_Static_assert(offsetof(struct sig_file_info, filename) == 0, "filename first");
_Static_assert(offsetof(struct sig_file_info, num_sigs) == 8, "num_sigs");
_Static_assert(offsetof(struct sig_file_info, num_samples) == 12, "num_samples");
_Static_assert(offsetof(struct sig_file_info, num_sig_vals) == 16, "num_sig_vals");
_Static_assert(offsetof(struct sig_file_info, analysis_type) == 20, "analysis_type");
_Static_assert(offsetof(struct sig_file_info, complex_data_flag) == 24, "complex_data_flag");
_Static_assert(offsetof(struct sig_file_info, operating_point_flag) == 28, "operating_point_flag");
/* With fill only eight bytes in, vals has room for a pointer but not for a frame's values, so
   those lie in a separate block. */
_Static_assert(offsetof(struct data_frame, vals) == 0, "vals first");
_Static_assert(offsetof(struct data_frame, fill) == 8, "fill");
_Static_assert(offsetof(struct data_frame, capacity) == 12, "capacity");
_Static_assert(offsetof(struct data_frame, next) == 16, "next");
/* sizeof does not evaluate its operand, so the null pointer is never followed. The 256th byte is
   for the terminator. */
_Static_assert(sizeof(((struct name_list*)0)->name) == 256, "name nodes of 255 characters");

int main(void) {
    char error[RAWWAVE_ERROR_BUFFER_SIZE];
    struct sig_file_info info = {"/nonexistent/rawwave.raw", 0, 0, 0, 0, 0, 0};
    initialize();
    /* The text is compared only once the return value is known to be 1. */
    if (pullwave(&info, error) != 1 ||
        strcmp(error,
               "Error using pullwave('/nonexistent/rawwave.raw'):\n  -> file can't be opened") !=
            0) {
        printf("unexpected answer to a missing file: %s\n", error);
        return 1;
    }
    struct data_frame* frame = init_data_frame();
    struct name_list* node = init_name_list();
    /* The null checks come first because the later tests read through frame. */
    if (!frame || !node || frame->capacity != RAWWAVE_FRAME_VALUES || frame->fill != 0) {
        printf("records not as created\n");
        return 1;
    }
    free_data_frames(frame);
    free_name_list(node);
    if (reset_cur_sig_count() != 0)
        return 1;
    return 0;
}
