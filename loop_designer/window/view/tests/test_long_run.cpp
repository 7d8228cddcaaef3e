// A long Apply in the real program's windows: its progress shows, it holds
// every window while it runs, and Cancel stops it keeping what it drew.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <string>

#include "qt_fixture.h"
#include "runtime/plotting.h"
#include "window/apply_callback.h"
#include "window/view/plot_canvas.h"
#include "window/view/qt_services.h"

namespace window_test {
namespace {

class qt_program : public qt_services_program {
  protected:
    void SetUp() override {
        qt_services_program::SetUp();
        program.define("apply_Callback", [this](runtime& r, handle h, pll_handles hs) {
            ++applies_started;
            outcomes.push_back(run_apply(r, h, std::move(hs)));
        });
    }

    handle h(const std::string& tag) const { return handles().control(tag); }
    // A click as the window system delivers it: a window that a modal
    // dialog blocks does not get it.
    void click_through_window(const std::string& tag) {
        QWidget* w = view.widget_of(h(tag));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {},
                          w->mapTo(w->window(), QPoint(8, w->height() / 2)));
    }

    int applies_started = 0;
    std::vector<apply_outcome> outcomes;
};

// Twenty relative changes, from -19 % to +19 %.
std::string twenty_changes() {
    std::string list;
    for (int i = -19; i <= 19; i += 2)
        list += std::to_string(i / 100.0) + " ";
    return list;
}

TEST_F(qt_program, ALongApplyHoldsTheWindowsAndCancelKeepsWhatItDrew) {
    rt.set_string(h("fo_value"), "1e6");
    // The radio reaches the model when nothing blocks the window.
    click_through_window("transfer_radio");
    ASSERT_EQ(applies_started, 1);
    ASSERT_TRUE(outcomes.back().completed);
    const handle ax = handles().axes1;

    for (const char* tag : {"alter_k_value", "alter_fp_value", "alter_fz_value"})
        rt.set_string(h(tag), twenty_changes());

    // Once the dialog is up, a click on a radio of the design window goes
    // nowhere, and Cancel stops the run.
    QString label;
    bool step_radio_unchanged = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* d = services.progress().dialog();
        if (!d || !d->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        label = d->labelText();
        const double before = rt.get(h("step_radio")).value;
        click_through_window("step_radio");
        step_radio_unchanged = rt.get(h("step_radio")).value == before;
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "Cancel")
                b->click();
    });
    poll->start();
    rt.dispatch("apply_Callback", h("apply"));

    EXPECT_EQ(applies_started, 2); // the blocked click started none
    EXPECT_TRUE(step_radio_unchanged);
    const apply_outcome& run = outcomes.back();
    EXPECT_GE(run.cases_total, 8000u);
    EXPECT_TRUE(label.endsWith(QString(" of %1 cases done").arg(run.cases_total)))
        << label.toStdString();
    EXPECT_TRUE(run.cancelled);
    EXPECT_GT(run.cases_drawn, 0u);
    EXPECT_LT(run.cases_drawn, run.cases_total);
    // What was drawn stays, as after a check inside the sweep.
    EXPECT_EQ(axes_lines(rt, ax).size(), run.cases_drawn);
    EXPECT_TRUE(rt.get(ax).hold);
    EXPECT_EQ(services.progress().dialog(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog*>(w) && w->isVisible()) << w->windowTitle().toStdString();
}

TEST_F(qt_program, APlotWindowClosedByTheUserComesBackWithTheNextApply) {
    rt.set_string(h("fo_value"), "1e6");
    const handle closed = handles().fighandle;
    view.widget_of(closed)->close();
    QApplication::processEvents();
    ASSERT_FALSE(rt.is_valid(closed));

    rt.dispatch("apply_Callback", h("apply"));
    QApplication::processEvents();
    const handle plot = handles().fighandle;
    ASSERT_TRUE(rt.is_valid(plot));
    auto* window = dynamic_cast<QMainWindow*>(view.widget_of(plot));
    auto* canvas = dynamic_cast<plot_canvas*>(view.widget_of(handles().axes1));
    ASSERT_TRUE(window && canvas);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Plot for Lumora");
    EXPECT_EQ(window->findChildren<QLabel*>("readout").size(), 1);
    // The poles of the new run, drawn as the renderer draws them.
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(yellow_pixels(shown), 20);
}

} // namespace
} // namespace window_test
