#pragma once

// The Qt view's tests: one application on the offscreen platform for the
// whole run, and a started program whose windows the view shows.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "window/control_builders.h"
#include "window/parts_window.h"
#include "window/tests/window_fixture.h"
#include "window/view/qt_services.h"
#include "window/view/qt_view.h"

namespace window_test {

// One application for the whole run, gone before the process exits (Qt's
// own statics do not outlive main).
class qt_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Offscreen unless a run in a real X server asks for its platform.
        const char* platform = std::getenv("VORTAN_QT_TEST_PLATFORM");
        ::setenv("QT_QPA_PLATFORM", platform ? platform : "offscreen", 1);
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }

  private:
    int argc = 1;
    char name[24] = "loop_window_qt_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
};

class qt_window : public started_program {
  protected:
    void SetUp() override {
        started_program::SetUp();
        view = std::make_unique<qt_view>(rt);
        view->adopt_existing();
        program.define("apply_Callback", [this](runtime&, handle, pll_handles) { ++applies; });
        QApplication::processEvents();
    }
    void TearDown() override {
        view.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class W> W* widget(const char* tag) {
        auto* w = dynamic_cast<W*>(view->widget_of(h(tag)));
        EXPECT_NE(w, nullptr) << tag;
        return w;
    }
    QAction* menu_action(const QString& text) {
        auto* win = static_cast<QMainWindow*>(view->widget_of(fig));
        for (QAction* a : win->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    std::unique_ptr<qt_view> view;
    int applies = 0;
};

// The program on the real services (Qt dialogs, the progress of a long run,
// background jobs) with its windows shown.
class qt_services_program : public ::testing::Test {
  protected:
    void SetUp() override {
        home = make_shared_home(::testing::UnitTest::GetInstance()->current_test_info()->name());
        rt.set_environment([this](const std::string& n) -> std::optional<std::string> {
            if (n == "VORTANSHAREDHOME")
                return home.string();
            return std::nullopt;
        });
        services.set_view(&view);
        fig = program.start();
        ASSERT_NE(fig, 0);
        QApplication::processEvents();
    }
    void TearDown() override { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    pll_handles handles() const { return rt.guidata<pll_handles>(fig); }
    handle tagged(handle figure, const std::string& tag) const {
        return tagged_object(rt, figure, tag);
    }
    // A parts input typed into the Parts window, its callback run as Enter does.
    void type_parts(const std::string& setting, const std::string& text) {
        const handle c = tagged(find_parts_window(rt), parts_input_tag(setting));
        rt.set_string(c, text);
        rt.dispatch(rt.get(c).callback, c);
    }

    std::filesystem::path home;
    qt_services services;
    runtime rt{services};
    qt_view view{rt};
    pll_gui_program program{rt};
    handle fig = 0;
};

// Pixels of a saturated colour (any curve's) in rows [top, bottom) of a
// picture: the axes and labels are white, black or grey.
inline int coloured_pixels(const QImage& picture, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            n += std::max({qRed(c), qGreen(c), qBlue(c)}) -
                     std::min({qRed(c), qGreen(c), qBlue(c)}) >
                 120;
        }
    return n;
}

// Pixels of a picture in the plot's first colour, yellow; the edges of a
// smoothed curve blend into the background and are not counted.
inline int yellow_pixels(const QImage& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60;
        }
    return n;
}

} // namespace window_test
