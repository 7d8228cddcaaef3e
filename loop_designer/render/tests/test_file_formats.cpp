// The figure written as PDF, SVG, EPS and read back by independent tools:
// pdftotext finds the labels, xmllint and rsvg-convert take the SVG,
// Ghostscript renders the EPS; the pictures match the renderer's own image
// within a stated share of differing pixels. A missing tool skips its test.
//
// Budgets: a pixel differs when a channel is off by more than 96 of 255.
// Vector renderers antialias text and line ends their own way, so up to 0.5%
// of the pixels may differ for SVG (rsvg-convert; 0.11% seen) and 1% for EPS
// (Ghostscript, which antialiases less; 0.21% seen).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "picture.h"
#include "plot_kinds.h"

namespace render_test {
namespace {

using loop_render::frame;
namespace fs = std::filesystem;

bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command, returning its standard output; a failed command fails the test.
std::string run(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blanks of any length as one blank, so text extraction's spacing does not matter.
std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!(std::isspace(static_cast<unsigned char>(c)) && !out.empty() && out.back() == ' '))
            out += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    return out;
}

// Printed size, and the image the vector pictures are compared with: the
// same frame drawn at the scale the tools render at.
const frame printed{576, 432, loop_render::ink::screen, 1};
const double zoom = 1000.0 / 576;

picture reference(plot_window& w) {
    return from_image(loop_render::render_image(w.rt, w.figure, printed, zoom));
}

TEST(file_formats, PdfHoldsTheLabelsAsText) {
    if (!have_tool("pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    struct text_case {
        const char* kind;
        std::function<void(plot_window&)> make;
        std::vector<std::string> texts;
    };
    const text_case cases[] = {
        {"pole_zero",
         pole_zero,
         {"Closed Loop Pole and Zero Locations in the S-plane", "Real{s}/(2π) (Hz)",
          "Imag{s}/(2π) (Hz)", "−1.0", "×10"}},
        {"noise",
         [](plot_window& w) { noise(w); },
         {"Output Phase Noise of Synthesizer", "Frequency Offset (Hz)", "L(f) (dBc/Hz)",
          "Detector Noise", "VCO Noise", "Total Noise"}},
    };
    for (const text_case& c : cases) {
        plot_window w;
        c.make(w);
        fs::path pdf = output_folder("formats") / (std::string(c.kind) + ".pdf");
        loop_render::write_figure(w.rt, w.figure, pdf, "pdf", printed);
        std::string text = squeeze(run("pdftotext -enc UTF-8 " + pdf.string() + " -"));
        for (const std::string& t : c.texts)
            EXPECT_NE(text.find(t), std::string::npos) << c.kind << ": \"" << t << "\" in\n"
                                                       << text;
        std::string info = run("pdfinfo " + pdf.string());
        EXPECT_NE(info.find("576 x 432 pts"), std::string::npos) << info;
    }
}

TEST(file_formats, SvgIsXmlAndRendersBackLikeTheImage) {
    if (!have_tool("xmllint") || !have_tool("rsvg-convert"))
        GTEST_SKIP() << "xmllint or rsvg-convert (librsvg2-bin) is not installed";
    plot_window w;
    noise(w);
    fs::path dir = output_folder("formats"), svg = dir / "noise.svg", png = dir / "noise_svg.png";
    loop_render::write_figure(w.rt, w.figure, svg, "svg", printed);
    run("xmllint --noout " + svg.string());
    EXPECT_NE(read_file(svg).find("<svg"), std::string::npos);
    run("rsvg-convert -w 1000 -h 750 -o " + png.string() + " " + svg.string());
    picture back = read_png(png), own = reference(w);
    double share = share_differing(back, own, 96);
    EXPECT_LT(share, 0.005) << "SVG rendered back differs in " << share * 100 << "% of pixels";
}

TEST(file_formats, EpsHasABoundingBoxAndGhostscriptDrawsIt) {
    if (!have_tool("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    for (loop_render::ink colours :
         {loop_render::ink::colour_print, loop_render::ink::black_and_white_print}) {
        plot_window w;
        transfer(w);
        frame f = printed;
        f.colours = colours;
        fs::path dir = output_folder("formats");
        std::string name = colours == loop_render::ink::colour_print ? "transfer_c" : "transfer_bw";
        fs::path eps = dir / (name + ".eps"), png = dir / (name + "_eps.png");
        loop_render::write_figure(w.rt, w.figure, eps, "eps", f);
        std::string text = read_file(eps);
        EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
        EXPECT_NE(text.find("%%BoundingBox: 0 0 576 432"), std::string::npos);
        run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r" +
            std::to_string(72 * zoom) + " -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -sOutputFile=" +
            png.string() + " " + eps.string());
        picture back = read_png(png);
        frame scaled = f;
        picture own = from_image(loop_render::render_image(w.rt, w.figure, scaled, zoom));
        ASSERT_EQ(back.width, 1000);
        ASSERT_EQ(back.height, 750);
        // Not blank: the print's black frame and letters are there.
        EXPECT_GT(back.find(black, 0, 0, 1000, 750).n, 5000);
        double share = share_differing(back, own, 96);
        EXPECT_LT(share, 0.01) << name << ": EPS rendered back differs in " << share * 100
                               << "% of pixels";
    }
}

TEST(file_formats, FormatsBySuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"plot.png", "png"}, {"a/b/PLOT.PDF", "pdf"}, {"x.svg", "svg"},
        {"x.eps", "eps"},    {"x.epsc", "eps"},       {"x.eps.pdf", "pdf"},
        {"x.txt", nullptr},  {".png", nullptr},       {"png", nullptr},
    };
    for (const auto& [path, name] : cases) {
        const loop_render::output_format* f = loop_render::format_for_path(path);
        if (name == nullptr)
            EXPECT_EQ(f, nullptr) << path;
        else
            EXPECT_TRUE(f && f->name == name) << path;
    }
    std::vector<std::string> names;
    for (const auto& f : loop_render::output_formats())
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"png", "pdf", "svg", "eps"}));
}

TEST(file_formats, AFileThatCannotBeWrittenThrowsWithPathAndReason) {
    plot_window w;
    step(w);
    fs::path dir = output_folder("failures");
    const std::string missing = (dir / "no_such_folder" / "plot.eps").string();
    for (const char* format : {"png", "pdf", "svg", "eps"}) {
        try {
            loop_render::write_figure(w.rt, w.figure, missing, format, printed);
            ADD_FAILURE() << format << " wrote into a missing folder";
        } catch (const std::runtime_error& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(missing), std::string::npos) << m;
            EXPECT_NE(m.find("No such file or directory"), std::string::npos) << m;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "no_such_folder"));
    // An unknown format or a figure that is not one: the file is not made,
    // and an earlier file of that name keeps its contents.
    fs::path kept = dir / "kept.png";
    std::ofstream(kept) << "earlier";
    EXPECT_THROW(loop_render::write_figure(w.rt, w.figure, kept, "gif", printed),
                 std::runtime_error);
    EXPECT_THROW(loop_render::write_figure(w.rt, w.ax, kept, "png", printed), std::runtime_error);
    EXPECT_EQ(read_file(kept), "earlier");
    EXPECT_FALSE(fs::exists(dir / "kept.png.partial"));
}

} // namespace
} // namespace render_test
