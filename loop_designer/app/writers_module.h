#pragma once

// The writers that need large libraries, as two modules hand them to the
// batch front door: loop_designer_pictures (the renderer, with cairo,
// fontconfig and freetype) and loop_designer_designs (matio, with HDF5 and
// what it brings). The front door loads each the first time a run uses it,
// so a run that writes no picture and no design maps neither.
#include <optional>
#include <string>

#include "files/design_file.h"
#include "render/plot_renderer.h"

namespace loop_app {

struct picture_writers {
    void (*write_figure)(const loop_render::runtime& rt, loop_render::handle figure,
                         const std::string& path, const std::string& format,
                         const loop_render::frame& f);
    loop_render::image (*render_image)(const loop_render::runtime& rt, loop_render::handle figure,
                                       const loop_render::frame& f, double device_scale);
    std::optional<loop_render::print_device> (*print_device_of)(const std::string& device);
};

struct design_writers {
    void (*write_varlist)(const std::string& path, const loop_files::design_values& fields,
                          const loop_files::design_values& parts_inputs);
};

// Each module's file and its one exported name, a function that returns
// its writers.
inline constexpr const char* pictures_module = "loop_designer_pictures.so";
inline constexpr const char* pictures_entry = "loop_designer_picture_writers";
inline constexpr const char* designs_module = "loop_designer_designs.so";
inline constexpr const char* designs_entry = "loop_designer_design_writers";

} // namespace loop_app
