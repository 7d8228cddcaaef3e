// The label markup taken apart into runs: escapes, Greek letters, scripts.
#include <gtest/gtest.h>

#include "render/tex_text.h"

namespace {

using loop_render::script;
using loop_render::tex_runs;
using loop_render::text_run;

struct tex_case {
    const char* tex;
    std::vector<text_run> runs;
};

const script n = script::normal, sub = script::sub, sup = script::super;

TEST(tex_text, RunsOfEachMarkup) {
    const tex_case cases[] = {
        {"Real\\{s\\}/(2\\pi)  (Hz)", {{"Real{s}/(2π)  (Hz)", n}}},
        {"Imag\\{s\\}/(2\\pi)  (Hz)", {{"Imag{s}/(2π)  (Hz)", n}}},
        {"L(f) (dBc/Hz)", {{"L(f) (dBc/Hz)", n}}},
        {"\\alpha\\beta\\omega \\Omega\\Delta\\phi", {{"αβω ΩΔφ", n}}},
        {"a\\\\b", {{"a\\b", n}}},
        {"f_c", {{"f", n}, {"c", sub}}},
        {"f_{max} Hz", {{"f", n}, {"max", sub}, {" Hz", n}}},
        {"10^{−6}", {{"10", n}, {"−6", sup}}},
        {"e^\\pi", {{"e", n}, {"π", sup}}},
        {"x_é", {{"x", n}, {"é", sub}}},           // a two-byte character is one character
        {"\\tau_{\\phi}", {{"τ", n}, {"φ", sub}}}, // escapes inside a group
        {"{ab}c", {{"abc", n}}},                   // bare braces only group
        {"\\bf Bold", {{"Bold", n}}},              // font switches vanish
        {"\\nosuch x", {{"\\nosuch x", n}}},       // unknown commands stay as written
        {"50%_", {{"50%_", n}}},                   // a script mark at the end is itself
        {"trailing\\", {{"trailing\\", n}}},
        {"", {}},
    };
    for (const tex_case& c : cases)
        EXPECT_EQ(tex_runs(c.tex), c.runs) << c.tex;
}

TEST(tex_text, PlainTextJoinsRuns) {
    EXPECT_EQ(loop_render::plain_text(tex_runs("\\times10^{6}")), "×106");
}

} // namespace
