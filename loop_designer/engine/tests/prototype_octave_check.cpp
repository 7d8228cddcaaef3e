// Cross-check of the analog prototypes against GNU Octave's signal package,
// which this test runs (prototype_reference.m).
//
// Tolerance, relative error of each pole and zero against the nearest one of
// Octave's set: 1e-9 for cheby1 and cheby2. For ellip 1e-2: Octave's ellip
// (signal 1.4.3) finds the selectivity with a bounded minimiser and a
// four-term nome series and is itself only that close; order 5 with 3 dB and
// 20 dB, for one, has 2.978 dB at its passband edge and 19.96 dB in its
// stopband. The exact degree-equation solution is held to 1e-9 by the
// magnitude checks in prototypes_test.cpp. The worst case of each family is
// printed. Exits 77 when octave-cli or the signal package is missing.
#include "engine/numeric/prototypes.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/wait.h>

using namespace loop_engine;

namespace {

struct worst_case {
    double error = 0.0;
    std::string where;
};

// Largest relative distance from a reference root to its nearest computed one.
void compare(const complex_vector& ours, const complex_vector& theirs, const std::string& where,
             double tolerance, worst_case& worst, int& failures) {
    if (ours.size() != theirs.size()) {
        std::cerr << where << ": " << ours.size() << " roots, Octave has " << theirs.size() << "\n";
        ++failures;
        return;
    }
    for (const auto& t : theirs) {
        double best = 1e300;
        for (const auto& o : ours)
            best = std::min(best, std::abs(o - t) / std::abs(t));
        if (best > worst.error)
            worst = {best, where};
        if (best > tolerance) {
            std::cerr << where << ": root " << t << " off by " << best << " relative\n";
            ++failures;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: prototype_octave_check <prototype_reference.m>\n";
        return 2;
    }
    if (std::system("octave-cli --version > /dev/null 2>&1") != 0) {
        std::cout << "octave-cli not found: skipped\n";
        return 77;
    }
    const std::string command = std::string("octave-cli --no-gui -q ") + argv[1];
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return 77;
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        std::cout << "Octave's signal package not installed: skipped\n";
        return 77;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "octave-cli failed:\n" << output;
        return 1;
    }

    std::istringstream in(output);
    std::string tag;
    int cases = 0;
    int failures = 0;
    worst_case worst_cheby, worst_ellip;
    while (in >> tag) {
        if (tag != "case")
            continue;
        std::string kind;
        int n = 0;
        double rp = 0.0, rs = 0.0;
        in >> kind >> n >> rp >> rs;
        complex_vector poles, zeros;
        while (in >> tag && tag != "end") {
            double re = 0.0, im = 0.0;
            in >> re >> im;
            (tag == "p" ? poles : zeros).emplace_back(re, im);
        }
        const analog_prototype ours = kind == "cheby1"   ? cheby1(n, rp)
                                      : kind == "cheby2" ? cheby2(n, rs)
                                                         : ellip(n, rp, rs);
        const bool elliptic = kind == "ellip";
        std::ostringstream where;
        where << kind << " n=" << n << " rp=" << rp << " rs=" << rs;
        const double tolerance = elliptic ? 1e-2 : 1e-9;
        auto& worst = elliptic ? worst_ellip : worst_cheby;
        compare(ours.poles, poles, where.str() + " poles", tolerance, worst, failures);
        compare(ours.zeros, zeros, where.str() + " zeros", tolerance, worst, failures);
        ++cases;
    }
    std::cout << cases << " cases; worst Chebyshev " << worst_cheby.error << " ("
              << worst_cheby.where << "), worst elliptic " << worst_ellip.error << " ("
              << worst_ellip.where << ")\n";
    if (cases < 90) {
        std::cerr << "expected every case of the reference script, got " << cases << "\n";
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
