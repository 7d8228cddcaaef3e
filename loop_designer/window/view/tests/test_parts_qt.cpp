// The Parts window on the offscreen platform: opened from the design
// window's menu, inputs typed into its fields, the parts shown in its
// labels, and the Bode plot drawn on one canvas.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include "qt_fixture.h"
#include "window/parts_window.h"
#include "window/tests/apply_fixture.h"
#include "window/view/plot_canvas.h"

namespace window_test {
namespace {

// Drives the Parts window through real widgets: objects are found by tag in the runtime, the view
// maps them to Qt widgets, key events go into the line edits, and the results are read back from
// labels and the canvas. The view is built on top of the already started program and must be
// dropped before its widgets' deferred deletions are flushed.
class qt_parts_window : public apply_program {
  protected:
    void SetUp() override {
        apply_program::SetUp();
        view = std::make_unique<qt_view>(rt);
        // The program's windows were made before this view existed, so they have to be taken up
        // explicitly.
        view->adopt_existing();
        QApplication::processEvents();
    }
    void TearDown() override {
        view.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The text must match in full, with the mnemonic's ampersand, as in "&Parts..."; null means no
    // such action.
    QAction* design_action(const QString& text) {
        auto* win = static_cast<QMainWindow*>(view->widget_of(fig));
        for (QAction* a : win->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Searches afresh on each call, and gives 0 when no object carries the tag.
    handle in_parts(const std::string& tag) const {
        for (handle x : rt.tagged_objects(find_parts_window(rt)))
            if (rt.get(x).tag == tag)
                return x;
        return 0;
    }
    template <class W> W* parts_widget(const std::string& tag) {
        // The cast gives null for a missing widget and for one of another type. The expectation
        // records the failure but does not stop the test, so the caller still receives the null.
        auto* w = dynamic_cast<W*>(view->widget_of(in_parts(tag)));
        EXPECT_NE(w, nullptr) << tag;
        return w;
    }
    void type_into(const std::string& setting, const char* text) {
        auto* edit = parts_widget<QLineEdit>(parts_input_tag(setting));
        edit->setFocus();
        // Selecting the old text makes the typed keys replace it rather than add to it; Return
        // then commits the entry.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    std::unique_ptr<qt_view> view;
};

TEST_F(qt_parts_window, InputsTypedShowThePartsAndTheBodePlot) {
    set({{"fo_value", "1e6"},
         {"pll_plot_type", "step"},
         {"ref_freq_value", "5e7"},
         {"out_freq_value", "1e9"},
         {"pll_type", 2.0},
         {"fz_over_fo_value", "0.25"},
         {"alter_k_value", "[-0.5 1]"}});
    apply();
    QAction* open = design_action("&Parts...");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+Shift+P"));
    open->trigger();
    QApplication::processEvents();
    auto* win = dynamic_cast<QMainWindow*>(view->widget_of(find_parts_window(rt)));
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->windowTitle(), "Parts");
    EXPECT_EQ(parts_widget<QLabel>(parts_status_tag)->text(), "Give Icp and Kv for the parts.");

    type_into("icp", "1e-3");
    type_into("kv", "30e6");
    EXPECT_EQ(parts_widget<QLabel>(parts_status_tag)->text(), "");
    EXPECT_EQ(parts_widget<QLabel>("parts_cell_0_0")->text(), "C1");
    EXPECT_EQ(parts_widget<QLabel>("parts_cell_1_0")->text(), "R2");
    // Cell tags give the row, then the column: 0_2 is the third cell of the C1 row. Its text is
    // kept to compare after the refused input.
    const QString rounded = parts_widget<QLabel>("parts_cell_0_2")->text();
    EXPECT_TRUE(rounded.endsWith("F")) << rounded.toStdString();
    EXPECT_TRUE(parts_widget<QLabel>("parts_cell_1_2")->text().endsWith("\u03a9"));

    // Magnitude and phase share one canvas, each half holding curves.
    auto* canvas = parts_widget<plot_canvas>(parts_axes_tag);
    ASSERT_NE(canvas, nullptr);
    // The phase axes have no widget of their own, so a lookup by their tag finds none.
    EXPECT_EQ(view->widget_of(in_parts(parts_phase_axes_tag)), nullptr);
    const QImage picture = canvas->picture();
    ASSERT_FALSE(picture.isNull());
    // Each half is counted separately, so curves in one cannot hide an empty other. A pixel counts
    // when its channels differ by more than 120: pure yellow (255, 255, 0) differs by 255, any
    // grey by 0.
    const int half = picture.height() / 2;
    EXPECT_GT(coloured_pixels(picture, 0, half), 200);
    EXPECT_GT(coloured_pixels(picture, half, picture.height()), 200);

    // A refused text is a line in the window; the parts stay, greyed.
    type_into("icp", "-1");
    // Only the five characters naming the setting are compared, leaving the wording of the message
    // free.
    EXPECT_EQ(parts_widget<QLabel>(parts_status_tag)->text().left(5), "icp: ");
    EXPECT_EQ(parts_widget<QLabel>("parts_cell_0_2")->text(), rounded);
    EXPECT_TRUE(svc.events_of(kind::error_dialog).empty());
}

} // namespace
} // namespace window_test
