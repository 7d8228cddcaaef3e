// libFuzzer target: the HSPICE post-format reader's three passes over bytes
// in memory, in both of its forms, outside any host (plain allocator, console
// lines dropped).
#include "hspice_reader.h"
#include "spice_data.h"
#include "spice_data_host.h"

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
    spice_data_set_host({plain_calloc, plain_free, drop});
    for (hs_reader_form form : {hs_reader_form::current, hs_reader_form::older}) {
        hs_form = form;
        GLOBAL_VORTAN_FLAG = 0;
        hs_source source(data, size);
        char format_name[HS_FORMAT_NAME_LEN] = "";
        SpiceData* sf = hs_allocate_sf(source, format_name);
        if (sf != nullptr) {
            if (hs_determine_variables(source, sf, format_name) == 1) {
                hs_read_sweeps(source, sf, format_name);
            }
            free_SpiceData(sf);
        }
    }
    return 0;
}
