/* Lists the signals of a result file with their length and last value. */
#include <binwave_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    char error[BINWAVE_ERROR_TEXT_SIZE], name[BINWAVE_NAME_TEXT_SIZE];
    sig_file_info file = {argc > 1 ? argv[1] : "run.tr0", 0, 0};
    if (pullwave(&file, error) != 0) { /* 1. load the file */
        fprintf(stderr, "%s\n", error);
        return 1;
    }
    double* values = malloc(sizeof(double) * (size_t)file.num_samples);
    reset_cur_sig_count(); /* 2. list the names until "NULL" */
    while (lssig(&file, name, error) == 0 && strcmp(name, "NULL") != 0) {
        evalsig(&file, name, values, error); /* 3. fetch one signal */
        printf("%s: %d samples, last %g\n", name, file.num_samples, values[file.num_samples - 1]);
    }
    free(values);
    initialize(); /* 4. release the loaded file */
    return 0;
}
