// Writes a swept HSPICE file for the Python tests with the suite's test
// writer: hspice_sweep_writer OUT. Two sweeps of the parameter "temp" (25
// and 75.5), ten rows each of TIME, v(out) and i(vdd); value k of row j of
// sweep s is s * 1000 + j * 4 + k * 0.25, exact in a float.
#include "hspice_writer.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hspice_sweep_writer OUT\n");
        return 2;
    }
    hs_header_desc d;
    d.num_main_vars = 3;
    d.types = {"1", "1", "8"};
    d.names = {"TIME", "v(out)", "i(vdd)"};
    d.sweep_params = 1;
    d.sweep_names = {"temp"};
    std::vector<hs_sweep> sweeps;
    const float temps[] = {25.0f, 75.5f};
    for (int s = 0; s < 2; ++s) {
        hs_sweep sweep{temps[s]};
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 3; ++k)
                sweep.push_back(static_cast<float>(s * 1000 + j * 4) +
                                static_cast<float>(k) * 0.25f);
        sweeps.push_back(sweep);
    }
    hs_layout layout;
    layout.values_per_block = 8; // rows and sweep values cross blocks
    const std::string file = hs_write({hs_header_text(d)}, sweeps, layout);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size())
        return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
