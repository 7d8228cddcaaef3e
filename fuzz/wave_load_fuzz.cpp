// The load core from any bytes: the choice of reader by a file's first bytes
// and each reader's columns as the Python module takes them. Every input
// either loads into signals whose arrays lie inside what was read, or is
// refused with a load_error carrying the reader's message; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wave_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vortan::waveform::memory_source bytes(data, size);
    try {
        const vortan::waveform::wave_file w = vortan::waveform::load_source(bytes, "fuzz");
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
    } catch (const vortan::waveform::load_error& e) {
        if (std::string(e.what()).empty())
            std::abort(); // a refusal always says why
    }
    return 0;
}
