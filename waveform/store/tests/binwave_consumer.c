/* A plain C host built against binwave_lib.h: proves the header is C and the
 * record layout is what the header says. Loads the file named on the command
 * line and prints each signal's name and first value. */
#include "binwave_lib.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

_Static_assert(sizeof(sig_file_info) == 16, "sig_file_info: pointer and two ints");
_Static_assert(offsetof(sig_file_info, num_sigs) == 8, "num_sigs follows the path");
_Static_assert(offsetof(sig_file_info, num_samples) == 12, "num_samples follows num_sigs");

int main(int argc, char** argv) {
    char error[BINWAVE_ERROR_TEXT_SIZE];
    char name[BINWAVE_NAME_TEXT_SIZE];
    sig_file_info record = {argc > 1 ? argv[1] : "", 0, 0};
    initialize();
    if (pullwave(&record, error) != 0) {
        printf("%s\n", error);
        return 1;
    }
    double* values = calloc((size_t)record.num_samples + 1, sizeof *values);
    reset_cur_sig_count();
    while (lssig(&record, name, error) == 0 && strcmp(name, "NULL") != 0) {
        if (evalsig(&record, name, values, error) != 0) {
            printf("%s\n", error);
            free(values);
            return 1;
        }
        printf("%s %g\n", name, values[0]);
    }
    free(values);
    initialize();
    return 0;
}
