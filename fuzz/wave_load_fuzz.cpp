// vortan_wave's loads from any bytes: the choice of reader by a file's first
// bytes and each reader's columns as the Python module takes them. Every
// file either loads into signals whose arrays lie inside what was read, or
// is refused with a load_error carrying the reader's message; nothing else.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wave_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loads take a path: a file in memory, named through /proc.
    int fd = ::memfd_create("wave", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        vortan::python::wave_file w = vortan::python::load_file(path);
        for (const auto& s : w.signals) {
            const std::size_t width = s.complex ? 2 : 1;
            if (s.rows > 0 && s.data == nullptr)
                std::abort();
            // Touch the last value of the last sweep: ASan tells if it lies
            // outside the buffer.
            if (s.rows > 0 && s.sweeps > 0) {
                volatile double last =
                    s.data[((s.sweeps - 1) * s.sweep_stride + s.rows - 1) * width];
                (void)last;
            }
        }
    } catch (const vortan::python::load_error& e) {
        if (std::string(e.what()).empty())
            std::abort(); // a refusal always says why
    }
    ::close(fd);
    return 0;
}
