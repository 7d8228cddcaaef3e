/*
 * Makes, frees, prints and searches a chain of names, taking memory and console from the
 * reader_host passed in. The extern "C" functions run the same code on a library_host made for the
 * one call, so a chain freed through them must have come from the library's memory.
 */
#include "name_list.h"

#include "library_build.h"

#include <cstring>
#include <string>

namespace vortan::waveform {

name_list* init_name_list(reader_host& host) {
    auto* node = static_cast<name_list*>(host.allocate(1, sizeof(name_list)));
    if (node == nullptr)
        host.fail(read_failure::no_memory_name_node);
    return node;
}

void free_name_list(reader_host& host, name_list* first) {
    while (first != nullptr) {
        // Read before the release, because the node may not be touched afterwards.
        name_list* next = first->next;
        host.release(first);
        first = next;
    }
}

void print_name_list(reader_host& host, const name_list* first) {
    for (; first != nullptr; first = first->next) {
        std::string line(first->name, strnlen(first->name, sizeof first->name));
        line += '\n';
        host.console(line);
    }
}

const name_list* name_at(const name_list* first, int index) {
    if (index < 0)
        return nullptr;
    for (; first != nullptr && index > 0; --index)
        first = first->next;
    return first;
}

int find_name(const name_list* first, const char* name) {
    if (name == nullptr)
        return -1;
    for (int i = 0; first != nullptr; first = first->next, ++i) {
        // strncmp stops after 256 bytes, so the length test is what rejects a longer name that
        // agrees with an unterminated node so far.
        if (std::strncmp(first->name, name, sizeof first->name) == 0 &&
            strnlen(name, sizeof first->name) < sizeof first->name)
            return i;
    }
    return -1;
}

} // namespace vortan::waveform

extern "C" {

name_list* init_name_list(void) {
    vortan::waveform::library_host heap;
    return vortan::waveform::init_name_list(heap);
}

void free_name_list(name_list* first) {
    vortan::waveform::library_host heap;
    vortan::waveform::free_name_list(heap, first);
}

void print_name_list(const name_list* first) {
    vortan::waveform::library_host heap;
    vortan::waveform::print_name_list(heap, first);
}

} // extern "C"
