// loop_designer: the design window "Lumora" and its plot window. The runtime
// holds the windows' model, the view shows it in Qt, and pll_gui runs the
// program's callbacks on it.
#include <QApplication>
#include <QStyleFactory>

#include <string>
#include <vector>

#include "files/file_callbacks.h"
#include "runtime/runtime.h"
#include "window/pll_gui.h"
#include "window/view/figure_printing.h"
#include "window/view/qt_services.h"
#include "window/view/qt_view.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program ends by its close request or when no figure is left, not
    // when Qt sees no visible window.
    app.setQuitOnLastWindowClosed(false);
    app.setStyle(QStyleFactory::create("Fusion"));

    loop_window::qt_services services;
    loop_runtime::runtime rt(services);
    loop_window::qt_view view(rt);
    services.set_view(&view);
    // Print goes through the plot renderer, at the size the figure has on
    // the screen.
    services.set_file_printer([&view](loop_runtime::runtime& r, loop_runtime::handle figure,
                                      const std::string& device, const std::string& path) {
        loop_window::print_figure_file(r, view, figure, device, path);
    });
    loop_window::pll_gui_program program(rt);
    loop_files::define_file_callbacks(program);

    std::vector<std::string> words(argv + 1, argv + argc);
    program.main(words);
    if (rt.exit_requested() || rt.figures().empty())
        return 0;
    return app.exec();
}
