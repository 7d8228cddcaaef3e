// Feeds arbitrary lines to the EPS repair: it must never crash, and a line
// comes out unchanged or mended: one word (the "0") fewer, counting the
// words of a mended line after its "$"s became blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "files/eps_repair.h"

namespace {
std::size_t words(const std::string& s) {
    std::istringstream in(s);
    std::size_t n = 0;
    for (std::string w; in >> w;)
        ++n;
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    int flag = 0;
    for (std::string line; std::getline(in, line);) {
        std::string out = loop_files::repair_eps_line(line, flag);
        if (flag < 0 || flag > 2)
            std::abort();
        std::string plain = line;
        for (char& c : plain)
            if (c == '$')
                c = ' ';
        if (out != line && words(out) + 1 != words(plain))
            std::abort();
    }
    return 0;
}
