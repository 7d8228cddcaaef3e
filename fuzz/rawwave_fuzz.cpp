// rawwave_lib over arbitrary bytes: the whole load, then every listing and
// fetch the loaded file allows, then the store emptied again, so that leaks
// and stale state between inputs show up too.
#include "rawwave_lib.h"
#include "rawwave_store.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ngspice_raw::memory_source src(data, size);
    sig_file_info info{};
    info.filename = "fuzz.raw";
    char error[RAWWAVE_ERROR_BUFFER_SIZE];
    if (rawwave::pull_from_source(&info, error, src) == 0) {
        // A successful load holds every point, so the buffers are bounded by
        // the input's size.
        std::vector<double> re(static_cast<std::size_t>(info.num_samples) + 1);
        std::vector<double> im(re.size());
        char name[RAWWAVE_NAME_BUFFER_SIZE];
        reset_cur_sig_count();
        while (lssig(&info, name, error) == 0 && std::strcmp(name, "NULL") != 0) {
            evalsig(&info, name, re.data(), error);
            evalsig_complex(&info, name, re.data(), im.data(), error);
        }
        evalsig(&info, "no such signal", re.data(), error);
    }
    initialize();
    return 0;
}
