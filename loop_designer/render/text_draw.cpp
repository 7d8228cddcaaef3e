#include "render/text_draw.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "render/layout.h"
#include "render/tex_text.h"

namespace loop_render {

namespace {

// Where the fonts package puts the face.
constexpr const char* dejavu_sans_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

cairo_font_face_t* dejavu_sans() {
    // One face for the program's life: cairo keeps its glyph cache with it.
    // It is read straight from its file where it is found: asking fontconfig
    // for it parses fontconfig's whole configuration first, several
    // milliseconds of every process that draws a picture. Elsewhere
    // fontconfig finds it (or its nearest match). The drawing's font options
    // are set in full by use_text_font, so the two draw alike.
    static cairo_font_face_t* face = [] {
        static FT_Library library = nullptr;
        FT_Face file_face = nullptr;
        if (FT_Init_FreeType(&library) == 0 &&
            FT_New_Face(library, dejavu_sans_file, 0, &file_face) == 0)
            return cairo_ft_font_face_create_for_ft_face(file_face, 0);
        return cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                          CAIRO_FONT_WEIGHT_NORMAL);
    }();
    return face;
}

double run_size(const text_run& r, double size) {
    return r.position == script::normal ? size : size * layout::script_size;
}

double run_rise(const text_run& r, double size) {
    switch (r.position) {
    case script::super:
        return size * layout::super_rise;
    case script::sub:
        return -size * layout::sub_drop;
    default:
        return 0;
    }
}

// The runs with their advances, measured once for both layout and drawing.
struct laid_out {
    std::vector<text_run> runs;
    std::vector<double> advances;
    text_extent extent;
};

laid_out lay_out(cairo_t* cr, const std::string& tex, double size) {
    laid_out out;
    out.runs = tex_runs(tex);
    for (const text_run& r : out.runs) {
        double s = run_size(r, size);
        cairo_set_font_size(cr, s);
        cairo_text_extents_t te;
        cairo_text_extents(cr, r.text.c_str(), &te);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        double rise = run_rise(r, size);
        out.advances.push_back(te.x_advance);
        out.extent.width += te.x_advance;
        out.extent.ascent = std::max(out.extent.ascent, fe.ascent + rise);
        out.extent.descent = std::max(out.extent.descent, fe.descent - rise);
    }
    if (out.runs.empty()) {
        cairo_set_font_size(cr, size);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        out.extent.ascent = fe.ascent;
        out.extent.descent = fe.descent;
    }
    return out;
}

} // namespace

void use_text_font(cairo_t* cr) {
    cairo_set_font_face(cr, dejavu_sans());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

text_extent measure_text(cairo_t* cr, const std::string& tex, double size) {
    return lay_out(cr, tex, size).extent;
}

void draw_text(cairo_t* cr, const std::string& tex, double x, double y, double size, h_align h,
               v_align v, double angle) {
    laid_out t = lay_out(cr, tex, size);
    if (t.runs.empty())
        return;
    double dx = h == h_align::left     ? 0
                : h == h_align::centre ? -t.extent.width / 2
                                       : -t.extent.width;
    double dy = 0; // from the anchor down to the baseline
    switch (v) {
    case v_align::top:
        dy = t.extent.ascent;
        break;
    case v_align::middle:
        dy = (t.extent.ascent - t.extent.descent) / 2;
        break;
    case v_align::bottom:
        dy = -t.extent.descent;
        break;
    case v_align::baseline:
        break;
    }
    cairo_save(cr);
    cairo_translate(cr, x, y);
    if (angle != 0)
        cairo_rotate(cr, -angle);
    double pen = dx;
    for (std::size_t i = 0; i < t.runs.size(); ++i) {
        cairo_set_font_size(cr, run_size(t.runs[i], size));
        cairo_move_to(cr, pen, dy - run_rise(t.runs[i], size));
        cairo_show_text(cr, t.runs[i].text.c_str());
        pen += t.advances[i];
    }
    cairo_restore(cr);
}

} // namespace loop_render
