// libFuzzer target: the HSPICE post-format reader's three passes over bytes
// in memory, in both of its forms, outside any host (plain allocator, console
// lines dropped), run by the load core inside the reader's call scope.
#include "hspice_call_scope.h"
#include "spice_data.h"
#include "spice_record.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

void drop(const char*) {}

void* plain_calloc(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}

void plain_free(void* p) {
    std::free(p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (hs_reader_form form : {hs_reader_form::current, hs_reader_form::older}) {
        hspice_call_scope call({plain_calloc, plain_free, drop}, form);
        vortan::waveform::memory_source bytes(data, size);
        free_SpiceData(vortan::waveform::read_hspice_record(call, bytes, nullptr, false));
    }
    return 0;
}
