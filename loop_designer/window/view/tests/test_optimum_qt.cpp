// Optimise in the real program's windows: the search runs on another thread
// while the windows go on handling events, its result is drawn from the
// window's thread, Cancel stops it, and "Use this fo" types the optimum and
// applies it.
#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <string>

#include "qt_fixture.h"
#include "window/optimum_plot.h"
#include "window/tests/optimum_fixture.h"
#include "window/view/qt_services.h"

namespace window_test {
namespace {

class qt_optimum : public qt_services_program {
  protected:
    void SetUp() override {
        qt_services_program::SetUp();
        for (const setting& s : synthesizer) {
            const auto& tags = pll_handles::tag_names();
            if (std::find(tags.begin(), tags.end(), s.name) != tags.end()) {
                rt.set_string(handles().control(s.name), std::get<std::string>(s.value));
            } else {
                pll_handles hs = handles();
                hs.set_field(s.name, s.value);
                store(rt, fig, hs);
            }
        }
        rt.dispatch("apply_Callback", handles().control("apply"));
        const handle parts_item = tagged(fig, "parts");
        rt.dispatch(rt.get(parts_item).callback, parts_item);
        ASSERT_NE(find_parts_window(rt), 0);
        QApplication::processEvents();
    }
    QPushButton* button(handle figure, const std::string& tag) {
        return dynamic_cast<QPushButton*>(view.widget_of(tagged(figure, tag)));
    }
};

TEST_F(qt_optimum, TheWindowsGoOnWhileTheSearchRunsAndUseThisFoApplies) {
    type_parts("opt_points", "3000");
    QPushButton* optimise = button(find_parts_window(rt), "optimise");
    ASSERT_NE(optimise, nullptr);
    // Ticks the window's thread handles while the search still runs.
    int ticks_while_running = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ticks_while_running += find_optimum_window(rt) == 0 && !optimise->isEnabled();
    });
    ticker.start(5);
    optimise->click();
    // The click returned with the search still running; the button waits.
    EXPECT_EQ(find_optimum_window(rt), 0);
    EXPECT_EQ(services.background_runs().size(), 1u);
    EXPECT_FALSE(optimise->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find_optimum_window(rt) != 0; }, 60000));
    // How many ticks fit in the run depends on the machine's load; one
    // shows the window's thread went on.
    EXPECT_GE(ticks_while_running, 1);
    QApplication::processEvents();
    EXPECT_TRUE(optimise->isEnabled());

    // Drawn from the window's thread: its widgets belong to it.
    const handle result = find_optimum_window(rt);
    QWidget* window = view.widget_of(result);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->thread(), QApplication::instance()->thread());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Optimum Bandwidth");
    const std::string gain = rt.get(tagged(result, optimum_gain_tag)).string;
    EXPECT_NE(gain.find(" \u2192 "), std::string::npos) << gain;

    QPushButton* use = button(result, use_optimum_tag);
    ASSERT_NE(use, nullptr);
    ASSERT_TRUE(use->isEnabled());
    use->click();
    QApplication::processEvents();
    auto* fo_entry = dynamic_cast<QLineEdit*>(view.widget_of(handles().fo_value));
    ASSERT_NE(fo_entry, nullptr);
    const double typed = fo_entry->text().toDouble();
    EXPECT_NE(typed, 1e5);
    EXPECT_EQ(gain.substr(gain.find("fo = ") + 5), engineering(typed, "Hz"));
    ASSERT_TRUE(program.parts().last_apply());
    EXPECT_DOUBLE_EQ(program.parts().last_apply()->design->fo, typed);
}

TEST_F(qt_optimum, CancelStopsTheSearchAndDrawsNothing) {
    type_parts("opt_fz", "on");
    type_parts("opt_points", "10000"); // minutes of work unless stopped
    QPushButton* optimise = button(find_parts_window(rt), "optimise");
    ASSERT_NE(optimise, nullptr);
    QElapsedTimer clock;
    clock.start();
    optimise->click();
    ASSERT_EQ(services.background_runs().size(), 1u);
    background_run* run = services.background_runs().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->dialog() && run->dialog()->isVisible(); }, 5000));
    QProgressDialog* d = run->dialog();
    EXPECT_EQ(d->windowTitle(), "Optimise");
    QTest::qWait(100);
    EXPECT_TRUE(d->labelText().contains(" designs done")) << d->labelText().toStdString();
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Cancel")
            b->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return optimise->isEnabled(); }, 20000));
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(find_optimum_window(rt), 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(services.background_runs().empty());
}

} // namespace
} // namespace window_test
