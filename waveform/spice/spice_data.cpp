/*
 * Creates and frees SpiceData records. Every buffer size is checked for negative factors and
 * overflow before memory is asked for, and a failure at any step releases what was already taken.
 * The record remembers which column store supplied its columns, so they go back to that one even
 * if another has been installed since.
 */
#include "spice_data.h"

#include "spice_data_host.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// One buffer of the record: count elements of T, or none when count is 0.
// A negative count cannot be had.
template <typename T> bool take_buffer(T*& field, long long count) {
    if (count < 0) {
        return false;
    }
    // An empty buffer counts as success. It must be caught here, because spice_calloc answers a
    // zero count with null, which would look like a lack of memory.
    if (count == 0) {
        field = nullptr;
        return true;
    }
    field = static_cast<T*>(spice_calloc(static_cast<std::size_t>(count), sizeof(T)));
    return field != nullptr;
}

// count1 * count2 (* count3), or -1 when a factor is negative or the product
// does not fit the address space.
long long product(long long a, long long b, long long c = 1) {
    if (a < 0 || b < 0 || c < 0) {
        return -1;
    }
    // A sixteenth of the address space, which leaves room for the later multiplication by the
    // element size, such as 8 bytes for a double.
    const long long limit = static_cast<long long>(static_cast<std::size_t>(-1) >> 4);
    long long p = a;
    for (long long f : {b, c}) {
        // Dividing the limit tests the product before it is formed, so the multiplication cannot
        // overflow; a zero factor skips the division and makes the result 0.
        if (f != 0 && p > limit / f) {
            return -1;
        }
        p *= f;
    }
    return p;
}

// Not owned. Records keep this pointer, so a store must outlive every record created under it.
const spice_column_store* current_store = nullptr;

} // namespace

const spice_column_store* spice_set_column_store(const spice_column_store* store) {
    const spice_column_store* previous = current_store;
    current_store = store;
    return previous;
}

SpiceData* init_SpiceData(int num_signals, int num_main_vars, int num_data_cols, int num_rows,
                          int num_sweeps, int num_sweep_vars, int num_sweep_params,
                          int block_values, int op_flag) {
    void* raw = spice_calloc(1, sizeof(SpiceData));
    if (raw == nullptr) {
        spice_printf("error in 'init_SpiceData':  mxCalloc call failed\n");
        spice_printf("out of memory!\n");
        return nullptr;
    }
    // Placement new runs the member initialisers, so every pointer is null before the first
    // allocation; free_SpiceData depends on that when creation stops halfway.
    SpiceData* sf = new (raw) SpiceData;
    sf->num_signals = num_signals;
    sf->num_main_vars = num_main_vars;
    sf->num_data_cols = num_data_cols;
    sf->num_rows = num_rows;
    sf->row_capacity = num_rows;
    sf->num_sweeps = num_sweeps;
    sf->num_sweep_vars = num_sweep_vars;
    sf->num_sweep_params = num_sweep_params;
    sf->block_values = block_values;
    sf->op_flag = op_flag;

    bool ok =
        take_buffer(sf->signal_names, product(num_signals, SPICE_NAME_LEN)) &&
        take_buffer(sf->sweep_names, product(num_sweep_vars, SPICE_NAME_LEN)) &&
        take_buffer(sf->signal_kinds, num_signals) && take_buffer(sf->signal_cols, num_signals) &&
        take_buffer(sf->signal_width, num_signals) && take_buffer(sf->column_bufs, num_data_cols) &&
        take_buffer(sf->sweep_store, product(num_sweep_vars, num_sweeps));
    const long long per_column = product(num_sweeps, num_rows);
    // A size that overflowed is -1 and leaves the store unset, so take_buffer rejects it in the
    // loop below. With a size of 0 the loop is skipped and the columns stay null.
    if (ok && per_column > 0) {
        sf->column_store = current_store;
    }
    for (int k = 0; ok && per_column != 0 && k < num_data_cols; ++k) {
        if (sf->column_store != nullptr) {
            sf->column_bufs[k] = sf->column_store->take(sf->column_store->context, k,
                                                        static_cast<std::size_t>(num_rows),
                                                        static_cast<std::size_t>(num_sweeps));
            ok = sf->column_bufs[k] != nullptr;
        } else if (!take_buffer(sf->column_bufs[k], per_column)) {
            ok = false;
        }
    }
    if (!ok) {
        spice_printf("error in 'init_SpiceData':  mxCalloc call failed - \n");
        spice_printf("  not enough memory!!\n");
        free_SpiceData(sf);
        return nullptr;
    }
    return sf;
}

void free_SpiceData(SpiceData* sf) {
    if (sf == nullptr) {
        return;
    }
    spice_free(sf->signal_names);
    spice_free(sf->sweep_names);
    spice_free(sf->signal_kinds);
    spice_free(sf->signal_cols);
    spice_free(sf->signal_width);
    // column_bufs itself is null when creation failed early. A column that was never obtained, or
    // was handed out by take_column, is null and is not given back.
    for (int k = 0; sf->column_bufs != nullptr && k < sf->num_data_cols; ++k) {
        if (sf->column_store == nullptr) {
            spice_free(sf->column_bufs[k]);
        } else if (sf->column_bufs[k] != nullptr) {
            sf->column_store->give_back(sf->column_store->context, k);
        }
    }
    spice_free(sf->column_bufs);
    spice_free(sf->sweep_store);
    // The object was built with placement new, so its destructor is called by hand and the memory
    // returned separately.
    sf->~SpiceData();
    spice_free(sf);
}

void spice_copy_name(char* buffer, const char* text) {
    // At most 999 characters are looked at, so a name of 1200 is cut to 999 and the NUL still
    // fits. The buffer must hold SPICE_NAME_LEN bytes.
    const std::size_t n = strnlen(text, SPICE_NAME_LEN - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}
