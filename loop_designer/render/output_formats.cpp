// The file formats a figure can be written to, one entry each, and writing
// a figure through them.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "render/draw_figure.h"

namespace loop_render {

namespace {

// The image is held in memory, so the sink is left alone until finish_png encodes it. Fractional
// sizes round up: a width of 576.2 gives 577 pixels, so the last part of a pixel is kept.
cairo_surface_t* open_png(cairo_write_func_t, void*, double width, double height) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width)),
                                      static_cast<int>(std::ceil(height)));
}
cairo_status_t finish_png(cairo_surface_t* s, cairo_write_func_t sink, void* closure) {
    cairo_surface_flush(s);
    return cairo_surface_write_to_png_stream(s, sink, closure);
}

cairo_surface_t* open_pdf(cairo_write_func_t sink, void* closure, double width, double height) {
    return cairo_pdf_surface_create_for_stream(sink, closure, width, height);
}
cairo_surface_t* open_svg(cairo_write_func_t sink, void* closure, double width, double height) {
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(sink, closure, width, height);
    // Set before any drawing, so the file states its size in points, the unit width and height are
    // given in.
    cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PT);
    return s;
}
cairo_surface_t* open_eps(cairo_write_func_t sink, void* closure, double width, double height) {
    cairo_surface_t* s = cairo_ps_surface_create_for_stream(sink, closure, width, height);
    // Encapsulated: one page with a %%BoundingBox, for placing in documents.
    cairo_ps_surface_set_eps(s, 1);
    return s;
}
// Vector surfaces write their last bytes when they are finished.
cairo_status_t finish_vector(cairo_surface_t* s, cairo_write_func_t, void*) {
    // Finishing pushes the remaining bytes through the sink, so the status is read afterwards to
    // include a failure in that last burst. The surface itself still has to be destroyed by the
    // caller.
    cairo_surface_finish(s);
    return cairo_surface_status(s);
}

// The file being written, with the first error the writes met.
struct file_sink {
    std::FILE* file = nullptr;
    // An errno value; 0 while every write has succeeded.
    int error = 0;
};

// Cairo hands over the file in chunks. After one fails, later chunks are dropped without touching
// the file, so the first cause is kept. A short write that leaves errno at 0 is recorded as EIO,
// because 0 would read as success.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<file_sink*>(closure);
    if (sink->error == 0 && std::fwrite(data, 1, length, sink->file) != length)
        sink->error = errno != 0 ? errno : EIO;
    return sink->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

[[noreturn]] void cannot_write(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Cannot write the figure to \"" + path + "\": " + reason);
}

// How a format's file is written: open gives a surface of width x height
// units that writes through the sink (a cairo write function and its
// closure); finish ends the picture (an image surface is encoded only then).
struct surface_kind {
    output_format format;
    cairo_surface_t* (*open)(cairo_write_func_t sink, void* closure, double width, double height);
    cairo_status_t (*finish)(cairo_surface_t* surface, cairo_write_func_t sink, void* closure);
};

const std::vector<surface_kind>& surface_kinds() {
    // Built once and shared, so the begin and end iterators write_figure takes from separate calls
    // belong to the same vector.
    static const std::vector<surface_kind> kinds{
        {{"png", {".png"}, false}, open_png, finish_png},
        {{"pdf", {".pdf"}, true}, open_pdf, finish_vector},
        {{"svg", {".svg"}, true}, open_svg, finish_vector},
        {{"eps", {".eps", ".epsc"}, true}, open_eps, finish_vector},
    };
    return kinds;
}

} // namespace

const std::vector<output_format>& output_formats() {
    // format_for_path returns pointers into this vector; they stay valid because it is static and
    // is not changed once built.
    static const std::vector<output_format> formats = [] {
        std::vector<output_format> out;
        for (const surface_kind& k : surface_kinds())
            out.push_back(k.format);
        return out;
    }();
    return formats;
}

const output_format* format_for_path(const std::string& path) {
    // "Plot.PNG" is compared as "plot.png" and selects png. A name must be longer than the suffix,
    // so a bare ".png" selects nothing.
    const std::string name = lower(path);
    for (const output_format& f : output_formats())
        for (const std::string& ext : f.extensions)
            if (name.size() > ext.size() &&
                name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
                return &f;
    return nullptr;
}

void write_figure(const runtime& rt, handle figure, const std::string& path,
                  const std::string& format, const frame& f) {
    auto found = std::find_if(surface_kinds().begin(), surface_kinds().end(),
                              [&](const surface_kind& k) { return k.format.name == format; });
    if (found == surface_kinds().end())
        cannot_write(path, "\"" + format + "\" is not a format the plots can be written in");
    // Written as negated comparisons so that a NaN size is refused too. This runs before the
    // partial file is opened, so there is nothing to clean up.
    if (!(f.width >= 1) || !(f.height >= 1) || f.width > 32767 || f.height > 32767)
        cannot_write(path, "the picture size " + std::to_string(f.width) + " x " +
                               std::to_string(f.height) + " is out of range");
    // Without this a vector frame of 1152 x 864 would get a point scale of 2 from its size. A png
    // keeps 0 and scales that way.
    frame drawn = f;
    if (found->format.vector && drawn.units_per_point <= 0)
        drawn.units_per_point = 1;

    // The picture goes to a file beside the target and replaces it only when
    // whole, so a failed write leaves an earlier file as it was.
    const std::string partial = path + ".partial";
    file_sink sink;
    errno = 0;
    sink.file = std::fopen(partial.c_str(), "wb");
    if (!sink.file)
        cannot_write(path, std::strerror(errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(sink.file, std::fclose);

    cairo_surface_t* surface = found->open(write_to_file, &sink, drawn.width, drawn.height);
    cairo_t* cr = cairo_create(surface);
    std::string failure;
    // An exception is kept as text so that the surface, the file and the partial picture are dealt
    // with before cannot_write throws.
    try {
        draw_figure(cr, rt, figure, drawn);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Cairo keeps a context's first error, so one check after the drawing covers all of it, but it
    // must come before the context is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (failure.empty() && status == CAIRO_STATUS_SUCCESS)
        status = found->finish(surface, write_to_file, &sink);
    else
        cairo_surface_finish(surface);
    // The surface writes through sink, so it is finished and destroyed while the file is still
    // open.
    cairo_surface_destroy(surface);
    // release() keeps closer from closing the file a second time. Buffered bytes may reach the
    // disk only here, so the result counts as part of the write.
    bool closed = std::fclose(closer.release()) == 0;
    // The most telling reason wins: a drawing exception, then the sink's errno, which says more
    // than cairo's general write error, then cairo's status, then the close.
    if (failure.empty() && sink.error != 0)
        failure = std::strerror(sink.error);
    else if (failure.empty() && status != CAIRO_STATUS_SUCCESS)
        failure = cairo_status_to_string(status);
    else if (failure.empty() && !closed)
        failure = std::strerror(errno);
    std::error_code ec;
    if (failure.empty()) {
        std::filesystem::rename(partial, path, ec);
        if (ec)
            failure = ec.message();
    }
    if (!failure.empty()) {
        // The outcome of the removal is ignored, so it cannot hide the reason already held in
        // failure.
        std::filesystem::remove(partial, ec);
        cannot_write(path, failure);
    }
}

// Devices match exactly, case included. The format names must equal those in surface_kinds, where
// write_figure looks them up.
std::optional<print_device> print_device_of(const std::string& device) {
    if (device == "-deps")
        return print_device{"eps", ink::black_and_white_print};
    if (device == "-depsc")
        return print_device{"eps", ink::colour_print};
    if (device == "-dpdf")
        return print_device{"pdf", ink::colour_print};
    return std::nullopt;
}

} // namespace loop_render
