// Where the SpiceData readers take their memory and send their console lines.
//
// The readers run in two settings: inside the pullwave host extension, where
// working memory must come from the host (so that a host error raised in the
// middle of a call leaves nothing behind) and progress and problem lines go to
// the host console, and outside any host (the fuzz target, the unit tests),
// where the C heap and standard output serve. The setting is one small table of
// three functions, installed for the length of a call.
#pragma once

#include <cstddef>

struct spice_data_host {
    void* (*calloc_fn)(std::size_t count, std::size_t size); // zero-filled, or null
    void (*free_fn)(void* p);
    void (*print_fn)(const char* text); // one console write, text as is
};

// The table in force; the plain one (C heap, standard output) until changed.
const spice_data_host& spice_data_current_host();

// Installs a table and returns the one it replaces.
spice_data_host spice_data_set_host(const spice_data_host& host);

// The plain table, for restoring it.
spice_data_host spice_data_plain_host();

// Installs a table for the life of a scope and puts the previous one back.
class spice_data_host_scope {
  public:
    explicit spice_data_host_scope(const spice_data_host& host)
        : previous_(spice_data_set_host(host)) {}
    ~spice_data_host_scope() { spice_data_set_host(previous_); }
    spice_data_host_scope(const spice_data_host_scope&) = delete;
    spice_data_host_scope& operator=(const spice_data_host_scope&) = delete;

  private:
    spice_data_host previous_;
};

// Zero-filled memory from the host; null when it cannot be had. A count or
// size of zero, or a product that does not fit, gives null as well.
void* spice_calloc(std::size_t count, std::size_t size);
void spice_free(void* p);

// Formats and prints one console line (or part of one) through the host.
void spice_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
