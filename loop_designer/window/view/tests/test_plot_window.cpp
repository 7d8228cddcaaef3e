// The plot window on the offscreen platform: it shows the plot renderer's
// picture, zooms with the mouse and the keyboard without touching the
// program's limits or handles, reads out the cursor, and copies and prints
// what it shows.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

#include "qt_fixture.h"
#include "render/plot_renderer.h"
#include "render/zoom.h"
#include "runtime/plotting.h"
#include "window/view/figure_printing.h"
#include "window/view/plot_canvas.h"
#include "window/view/qt_services.h"

namespace window_test {
namespace {

// The read-out's number, as the widget shows it.
QString eng(double v) {
    return QString::fromStdString(loop_render::engineering_text(v));
}

class qt_plot : public qt_window {
  protected:
    void SetUp() override {
        qt_window::SetUp();
        plot_figure = handles().fighandle;
        ax = handles().axes1;
        window = static_cast<QMainWindow*>(view->widget_of(plot_figure));
        canvas = dynamic_cast<plot_canvas*>(view->widget_of(ax));
        ASSERT_TRUE(window && canvas);
        window->resize(720, 560);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        readout = window->findChild<QLabel*>("readout");
        ASSERT_NE(readout, nullptr);
    }

    // Curves over x in [1e3, 1e7] (log or linear) and y in [-50, 10], with
    // zoom on as a finished plot has it, and the program's limits set.
    void draw(bool log_x) {
        axes(rt, ax);
        std::vector<double> x, y1, y2;
        for (int i = 0; i <= 400; ++i) {
            x.push_back(std::pow(10.0, 3 + 4 * i / 400.0));
            y1.push_back(10 - 60 * i / 400.0);
            y2.push_back(-20 + 20 * std::sin(i / 30.0));
        }
        std::vector<series> curves{{x, y1, ""}, {x, y2, "--"}};
        for (handle l : log_x ? semilogx(rt, curves) : plot(rt, curves))
            set_line_width(rt, l, 1.5);
        legend(rt, {"first", "second"});
        title(rt, "Closed-loop response");
        axis(rt, program_limits);
        grid(rt, true);
        zoom(rt, true);
        QApplication::processEvents();
    }

    loop_render::axes_geometry geometry() const {
        auto g = canvas->geometry();
        EXPECT_TRUE(g.has_value());
        return g.value_or(loop_render::axes_geometry{});
    }
    QPoint pixel_of(double x, double y) const {
        auto g = geometry();
        return QPoint(int(std::lround(g.x_to_surface(x))), int(std::lround(g.y_to_surface(y))));
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }
    void wheel(QPoint at, int delta) {
        QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &e);
    }
    QImage shown() const { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The renderer's own picture of the figure at the canvas's size and
    // pixel density.
    QImage rendered(loop_render::ink colours = loop_render::ink::screen) const {
        loop_render::frame f = canvas->screen_frame();
        f.colours = colours;
        const double ratio = canvas->devicePixelRatioF();
        return to_qimage(loop_render::render_image(rt, plot_figure, f, ratio), ratio)
            .convertToFormat(QImage::Format_RGB32);
    }

    const std::array<double, 4> program_limits{1e3, 1e7, -50, 10};
    handle plot_figure = 0, ax = 0;
    QMainWindow* window = nullptr;
    plot_canvas* canvas = nullptr;
    QLabel* readout = nullptr;
};

// Within a pixel: the two values sit less than a pixel apart on the axis.
void expect_within_pixel(double got, double want, double lo, double hi, double pixels, bool log,
                         const char* what) {
    const double span = log ? std::log10(hi / lo) : hi - lo;
    const double apart = log ? std::abs(std::log10(got / want)) : std::abs(got - want);
    EXPECT_LE(apart, span / pixels) << what << ": got " << got << ", want " << want;
}

TEST_F(qt_plot, TheWindowShowsTheRenderersPictureAndCopiesItAsAHardcopy) {
    draw(true);
    QImage seen = shown();
    ASSERT_EQ(seen.size(), canvas->size() * canvas->devicePixelRatioF());
    const loop_render::frame f = canvas->screen_frame();
    EXPECT_EQ(QSize(int(f.width), int(f.height)), canvas->size());
    EXPECT_EQ(seen, rendered());
    // The picture holds the program's first curve, yellow on black.
    EXPECT_GT(yellow_pixels(seen), 100);

    // The clipboard gets the same picture as a colour hardcopy: on white.
    qt_services services(view.get());
    services.print_figure(rt, plot_figure, "-dbitmap", "");
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied, rendered(loop_render::ink::colour_print));
    EXPECT_EQ(seen.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(copied.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_GT(yellow_pixels(copied), 100);

    // A later change of the model reaches the screen at the next turn.
    set_line_color(rt, axes_lines(rt, ax).front(), {0, 1, 1});
    QApplication::processEvents();
    EXPECT_NE(shown(), seen);
}

TEST_F(qt_plot, ASweepsManyChangesCostOnePicture) {
    draw(false);
    shown();
    const int before = canvas->pictures_drawn();
    hold(rt, true);
    for (int i = 0; i < 300; ++i) {
        plot(rt, {{{1e3, 1e7}, {-50.0 + i / 10.0, 10.0 - i / 10.0}, ""}});
        set_line_width(rt, axes_lines(rt, ax).back(), 1.5);
    }
    EXPECT_EQ(canvas->pictures_drawn(), before); // nothing drawn inside the run
    QApplication::processEvents();
    EXPECT_EQ(canvas->pictures_drawn(), before + 1);
    EXPECT_EQ(shown(), rendered());
}

TEST_F(qt_plot, ASlowPictureIsStretchedWhileTheWindowIsResized) {
    canvas->set_slow_draw_ms(0); // every picture counts as slow
    draw(true);
    shown();
    const int before = canvas->pictures_drawn();
    const QSize old_size = canvas->size();
    window->resize(800, 600);
    QApplication::processEvents();
    ASSERT_NE(canvas->size(), old_size);
    const QImage stretched = shown();
    EXPECT_EQ(canvas->pictures_drawn(), before);
    // Once the size has settled, the picture is drawn at the new size.
    QElapsedTimer waited;
    waited.start();
    while (canvas->pictures_drawn() == before && waited.elapsed() < 2000)
        QTest::qWait(20);
    EXPECT_EQ(canvas->pictures_drawn(), before + 1);
    const QImage settled = shown();
    EXPECT_NE(settled, stretched);
    EXPECT_EQ(settled, rendered());
}

TEST_F(qt_plot, DraggingARectangleZoomsToItsData) {
    struct zoom_case {
        bool log_x;
        std::array<double, 4> wanted; // x0 x1 y0 y1 of the dragged box
    };
    for (const zoom_case& c :
         {zoom_case{false, {2e6, 6e6, -30, 0}}, zoom_case{true, {1e4, 3e5, -40, -10}}}) {
        SCOPED_TRACE(c.log_x ? "log x" : "linear x");
        draw(c.log_x);
        const pll_handles before = handles();
        const auto g = geometry();
        // From the upper right to the lower left: any corner order works.
        const QPoint released = pixel_of(c.wanted[0], c.wanted[2]);
        drag(pixel_of(c.wanted[1], c.wanted[3]), released);
        const auto& o = rt.get(ax);
        ASSERT_TRUE(o.zoom_limits.has_value());
        const auto& z = *o.zoom_limits;
        expect_within_pixel(z[0], c.wanted[0], g.x0, g.x1, g.width, c.log_x, "x0");
        expect_within_pixel(z[1], c.wanted[1], g.x0, g.x1, g.width, c.log_x, "x1");
        expect_within_pixel(z[2], c.wanted[2], g.y0, g.y1, g.height, false, "y0");
        expect_within_pixel(z[3], c.wanted[3], g.y0, g.y1, g.height, false, "y1");
        EXPECT_EQ(o.limits, program_limits);
        EXPECT_EQ(handles(), before);
        // The read-out follows: the cursor, where the drag ended, now points
        // at other data.
        const auto zoomed = geometry();
        EXPECT_EQ(readout->text(), "x = " + eng(zoomed.surface_to_x(released.x())) +
                                       "    y = " + eng(zoomed.surface_to_y(released.y())));
        // The picture shows the zoomed view.
        QApplication::processEvents();
        auto shown_now = geometry();
        EXPECT_DOUBLE_EQ(shown_now.x0, z[0]);
        EXPECT_DOUBLE_EQ(shown_now.y1, z[3]);
    }
}

TEST_F(qt_plot, ATinyDragIsAClickAndZoomOffLeavesTheView) {
    draw(false);
    const QPoint at = pixel_of(5e6, -20);
    drag(at, at + QPoint(2, 3));
    EXPECT_FALSE(rt.get(ax).zoom_limits.has_value());
    zoom(rt, false);
    drag(pixel_of(2e6, 0), pixel_of(6e6, -30));
    wheel(at, 120);
    EXPECT_FALSE(rt.get(ax).zoom_limits.has_value());
}

TEST_F(qt_plot, TheWheelZoomsAboutTheCursor) {
    for (bool log_x : {false, true}) {
        SCOPED_TRACE(log_x ? "log x" : "linear x");
        draw(log_x);
        const auto before = geometry();
        const QPoint at = pixel_of(log_x ? 2e4 : 3e6, -35);
        const double x_at = before.surface_to_x(at.x()), y_at = before.surface_to_y(at.y());
        wheel(at, 120); // one notch away from the user: in
        const auto in = geometry();
        EXPECT_NEAR(in.surface_to_x(at.x()) / x_at, 1, 1e-9);
        EXPECT_NEAR(in.surface_to_y(at.y()), y_at, 1e-9 * 60);
        auto span = [log_x](double a, double b) { return log_x ? std::log10(b / a) : b - a; };
        EXPECT_NEAR(span(before.x0, before.x1) / span(in.x0, in.x1), 1.25, 1e-9);
        EXPECT_NEAR((before.y1 - before.y0) / (in.y1 - in.y0), 1.25, 1e-9);
        wheel(at, -120); // and back out
        const auto out = geometry();
        EXPECT_NEAR(out.x0 / before.x0, 1, 1e-9);
        EXPECT_NEAR(out.x1 / before.x1, 1, 1e-9);
        EXPECT_NEAR(out.y0, before.y0, 1e-9);
        EXPECT_EQ(rt.get(ax).limits, program_limits);
    }
}

TEST_F(qt_plot, DoubleClickAndHomeReturnToTheProgramsLimits) {
    draw(true);
    const QImage unzoomed = shown();
    const QPoint at = pixel_of(1e5, -20);
    for (int way = 0; way < 2; ++way) {
        zoom_to(rt, ax, {1e4, 1e5, -30, -10});
        QApplication::processEvents();
        EXPECT_NE(shown(), unzoomed);
        if (way == 0) {
            QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
        } else {
            canvas->setFocus();
            QTest::keyClick(canvas, Qt::Key_Home);
        }
        EXPECT_FALSE(rt.get(ax).zoom_limits.has_value()) << "way " << way;
        EXPECT_EQ(rt.get(ax).limits, program_limits);
        QApplication::processEvents();
        EXPECT_EQ(shown(), unzoomed) << "way " << way;
    }
}

TEST_F(qt_plot, TheReadOutShowsTheCursorInDataUnits) {
    draw(true);
    const auto g = geometry();
    const QPoint at(int(g.left + g.width * 0.3), int(g.top + g.height * 0.6));
    QTest::mouseMove(canvas, at);
    // Log x: the pixel's share of the box is its share of the decades.
    const double x = std::pow(10.0, std::log10(g.x0) + (at.x() - g.left) / g.width *
                                                           (std::log10(g.x1) - std::log10(g.x0)));
    const double y = g.y1 - (at.y() - g.top) / g.height * (g.y1 - g.y0);
    EXPECT_EQ(readout->text(), "x = " + eng(x) + "    y = " + eng(y));
    EXPECT_TRUE(std::regex_match(readout->text().toStdString(),
                                 std::regex(R"(x = \d+(\.\d+)?e3    y = -\d+(\.\d+)?)")))
        << readout->text().toStdString();
    // Outside the plot box the read-out is empty.
    QTest::mouseMove(canvas, QPoint(2, 2));
    EXPECT_EQ(readout->text(), "");
}

TEST_F(qt_plot, PrintWritesWhatTheWindowShows) {
    draw(false);
    const std::string path = ::testing::TempDir() + "plot_window_print.eps";
    print_figure_file(rt, *view, plot_figure, "-depsc", path);
    std::ifstream in(path);
    const std::string eps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    // The bounding box is the window's plot in points.
    std::smatch box;
    ASSERT_TRUE(std::regex_search(eps, box, std::regex(R"(%%BoundingBox: 0 0 (\d+) (\d+))")));
    const double points = 72.0 / canvas->logicalDpiX();
    EXPECT_NEAR(std::stod(box[1]), canvas->width() * points, 1.0);
    EXPECT_NEAR(std::stod(box[2]), canvas->height() * points, 1.0);

    EXPECT_THROW(print_figure_file(rt, *view, plot_figure, "-dtiff", path), runtime_error);
    EXPECT_THROW(print_figure_file(rt, *view, plot_figure, "-deps", "/no/such/folder/x.eps"),
                 runtime_error);
}

} // namespace
} // namespace window_test
