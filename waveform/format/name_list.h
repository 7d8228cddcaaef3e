/* Signal-name nodes shared by the waveform readers (the block-format frame
 * reader and the ngspice raw reader) and by the C libraries built on them.
 *
 * A chain of fixed-size nodes, one NUL-terminated name of at most 255
 * characters each, linked in file order. The caller creates and owns the first
 * node; readers append the others; free_name_list frees the whole chain.
 * The layout is plain C because hosts and the C libraries see it directly.
 *
 * The C functions allocate from the process heap (the library build). C++
 * code that must take memory from somewhere else (a host extension) uses the
 * overloads in namespace vortan::waveform that take a reader_host. */
#ifndef VORTAN_WAVEFORM_NAME_LIST_H
#define VORTAN_WAVEFORM_NAME_LIST_H

#define NAME_LIST_NAME_SIZE 256 /* 255 characters and the terminating NUL */

typedef struct name_list {
    char name[NAME_LIST_NAME_SIZE];
    struct name_list* next;
} name_list;

#ifdef __cplusplus
extern "C" {
#endif

/* A new zero-filled node, or NULL when memory runs out. */
name_list* init_name_list(void);
/* Frees the node and every node after it; NULL is allowed. */
void free_name_list(name_list* first);
/* Diagnostic dump on standard output: each name on a line of its own. */
void print_name_list(const name_list* first);

#ifdef __cplusplus
}

namespace vortan::waveform {

class reader_host;

// The same operations with memory and console taken from `host`. The
// allocation failure is reported through the host (the extension build
// prints its own text there; the library build's callers report with the
// file's path instead).
name_list* init_name_list(reader_host& host);
void free_name_list(reader_host& host, name_list* first);
void print_name_list(reader_host& host, const name_list* first);

// The node at `index` (from 0) in chain order, or nullptr past the end.
const name_list* name_at(const name_list* first, int index);

// Position of the first node whose name equals `name` exactly (case counts),
// or -1. A name longer than a node holds never matches.
int find_name(const name_list* first, const char* name);

} // namespace vortan::waveform
#endif

#endif
