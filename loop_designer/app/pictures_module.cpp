// The module loop_designer_pictures: the renderer's writers, with cairo.
#include "app/writers_module.h"

extern "C" __attribute__((visibility("default"))) const loop_app::picture_writers*
loop_designer_picture_writers() {
    static const loop_app::picture_writers table{
        loop_render::write_figure, loop_render::render_image, loop_render::print_device_of};
    return &table;
}
