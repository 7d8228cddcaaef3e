// The frame reader's operations as binwave_lib exports them: the library
// build (heap memory, messages into the caller's buffer) over the shared
// reader. The store's calls are in binwave_store.cpp.
#include "binwave_lib.h"

#include "frame_reader.h"
#include "library_build.h"

using namespace vortan::waveform;

namespace {
// Turns a C int count into the reader's size type. Zero and negatives become 0, because a plain
// cast of -1 would give the largest std::size_t and ask for an enormous read.
std::size_t count_of(int count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}
} // namespace

extern "C" {

int load_data_from_file(const char* filename, header_frame* first_header, data_frame* first_data,
                        int* num_sigs, int* num_samples, char* error_msg) {
    // The host carries the path and the caller's message buffer into the reader. The call below is
    // qualified because the exported function shares its name with the reader's.
    library_host host(filename, error_msg);
    return vortan::waveform::load_data_from_file(host, filename, first_header, first_data, num_sigs,
                                                 num_samples);
}

int extract_signal_names(header_frame* first_header, int num_sigs, name_list* first_name,
                         const char* filename, char* error_msg) {
    library_host host(filename, error_msg);
    return vortan::waveform::extract_signal_names(host, first_header, num_sigs, first_name);
}

int fread_int_values(FILE* file, int* values, int num_bytes, const char* filename,
                     char* error_msg) {
    library_host host(filename, error_msg);
    file_source source(file);
    return vortan::waveform::fread_int_values(host, source, values, count_of(num_bytes));
}

int fread_char_values(FILE* file, char* values, int count) {
    file_source source(file);
    // The cast back to int matches the exported signature; the count asked for came from an int
    // too, so a count of -5 asks the reader for 0 values.
    return static_cast<int>(vortan::waveform::fread_char_values(source, values, count_of(count)));
}

int fread_float_values(FILE* file, float* values, int count) {
    file_source source(file);
    return static_cast<int>(vortan::waveform::fread_float_values(source, values, count_of(count)));
}

int fread_double_values(FILE* file, double* values, int count) {
    file_source source(file);
    return static_cast<int>(vortan::waveform::fread_double_values(source, values, count_of(count)));
}

header_frame* init_header_frame(void) {
    // With no path or message buffer given to the host, the caller learns of a failure only from
    // the returned value.
    library_host heap;
    return vortan::waveform::init_header_frame(heap);
}

data_frame* init_data_frame(void) {
    library_host heap;
    return vortan::waveform::init_data_frame(heap);
}

int create_data_frame_buf(data_frame* frame) {
    library_host heap;
    return vortan::waveform::create_data_frame_buf(heap, frame);
}

void free_header_frames(header_frame* first) {
    // A new host is built for each call, so the frames are released through a different object
    // from the one that allocated them. Nothing needed for the release may therefore be kept in a
    // single host.
    library_host heap;
    vortan::waveform::free_header_frames(heap, first);
}

void free_data_frames(data_frame* first) {
    library_host heap;
    vortan::waveform::free_data_frames(heap, first);
}

void print_header_frames(const header_frame* first) {
    library_host heap;
    vortan::waveform::print_header_frames(heap, first);
}

} // extern "C"
