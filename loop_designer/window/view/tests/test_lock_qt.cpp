// The lock window in the real program's widgets, on the real services: the
// simulation runs off the window's thread while the window goes on
// handling its events, its plot is drawn when it ends, and Cancel stops it
// leaving no run shown.
#include <QApplication>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>

#include "qt_fixture.h"
#include "window/lock_plot.h"
#include "window/parts_window.h"
#include "window/view/plot_canvas.h"
#include "window/view/qt_services.h"

namespace window_test {
namespace {

class qt_lock : public qt_services_program {
  protected:
    handle h(const std::string& tag) const { return rt.guidata<pll_handles>(fig).control(tag); }
    // A 100 kHz loop from a 50 MHz reference, with its parts and a channel
    // jump of sim_time seconds to simulate.
    void design_with_jump(const std::string& sim_time) {
        for (const auto& [tag, text] : {std::pair{"fo_value", "1e5"},
                                        {"ref_freq_value", "5e7"},
                                        {"out_freq_value", "1e9"},
                                        {"fz_over_fo_value", "0.25"}})
            rt.set_string(h(tag), text);
        pll_handles hs = rt.guidata<pll_handles>(fig);
        hs.set_field("pll_type", 2.0);
        store(rt, fig, hs);
        rt.dispatch("apply_Callback", h("apply"));
        rt.dispatch("parts_Callback", tagged(fig, "parts"));
        type_parts("icp", "1e-3");
        type_parts("kv", "30e6");
        type_parts("step_hz", "-1e8");
        type_parts("sim_time", sim_time);
        QApplication::processEvents();
    }
    // View > Lock as the user chooses it.
    void choose_view_lock() {
        auto* win = dynamic_cast<QMainWindow*>(view.widget_of(find_parts_window(rt)));
        ASSERT_NE(win, nullptr);
        QAction* item = nullptr;
        for (QAction* a : win->findChildren<QAction*>())
            if (a->text() == "&Lock")
                item = a;
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
};

TEST_F(qt_lock, TheWindowGoesOnWhileTheLockIsSimulatedAndThePlotIsDrawn) {
    // A million periods: a second or so of work.
    design_with_jump("2e-2");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    choose_view_lock();
    // The command returns while the run goes on.
    EXPECT_TRUE(lock_state(rt).busy);
    EXPECT_FALSE(lock_state(rt).shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock_state(rt).busy; }, 60000));
    ticker.stop();
    // Timer events came while the run went on; how many depends on the
    // machine's load, so one is enough.
    EXPECT_GE(ticks, 1);
    ASSERT_TRUE(lock_state(rt).shown);
    EXPECT_TRUE(services.background_runs().empty() ||
                QTest::qWaitFor([&] { return services.background_runs().empty(); }, 2000));

    const handle lock = find_lock_window(rt);
    auto* win = dynamic_cast<QMainWindow*>(view.widget_of(lock));
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->windowTitle(), "Lock");
    const std::string heading = rt.get(tagged(lock, lock_freq_axes_tag)).title;
    EXPECT_NE(heading.find(" cycle slips"), std::string::npos) << heading;
    EXPECT_EQ(heading.find(", 0 cycle slips"), std::string::npos) << heading;
    // Frequency above, voltage below, both drawn on the one canvas.
    auto* canvas = dynamic_cast<plot_canvas*>(view.widget_of(tagged(lock, lock_freq_axes_tag)));
    ASSERT_NE(canvas, nullptr);
    QApplication::processEvents();
    const QImage picture = canvas->picture();
    ASSERT_FALSE(picture.isNull());
    const int half = picture.height() / 2;
    EXPECT_GT(coloured_pixels(picture, 0, half), 200);
    EXPECT_GT(coloured_pixels(picture, half, picture.height()), 200);
}

TEST_F(qt_lock, CancelStopsTheRunAndNothingIsShown) {
    // Ten million periods: far longer than the test waits.
    design_with_jump("1");
    choose_view_lock();
    ASSERT_TRUE(lock_state(rt).busy);
    ASSERT_EQ(services.background_runs().size(), 1u);
    loop_window::background_run* run = services.background_runs().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->dialog() && run->dialog()->isVisible(); }, 5000));
    QProgressDialog* d = run->dialog();
    EXPECT_EQ(d->windowTitle(), "Lock");
    QTest::qWait(100);
    EXPECT_TRUE(d->labelText().endsWith(" of 10000000 periods done"))
        << d->labelText().toStdString();
    QElapsedTimer clock;
    clock.start();
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Cancel")
            b->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock_state(rt).busy; }, 5000));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(lock_state(rt).shown);
    EXPECT_EQ(rt.get(tagged(find_lock_window(rt), lock_freq_axes_tag)).title,
              "The lock simulation was cancelled.");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE((qobject_cast<QDialog*>(w) != nullptr) && w->isVisible())
            << w->windowTitle().toStdString();
}

} // namespace
} // namespace window_test
