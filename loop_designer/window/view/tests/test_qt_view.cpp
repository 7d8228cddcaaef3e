// The Qt view on the offscreen platform: clicks and typing reach the model
// and run the callbacks; changes of the model reach the widgets.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "qt_fixture.h"
#include "runtime/plotting.h"
#include "window/view/qt_services.h"
#include "window/view/qt_view.h"

namespace window_test {
namespace {

// The pointer is never read; its initialiser is what counts. It runs before main and so registers
// the environment before the first test starts. GoogleTest takes ownership and deletes the object,
// so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_environment);

// Checks one click from three sides: value() for the model, isChecked() for the widget, and
// handles() with applies for what the callback did. The window starts with pole_zero selected.
TEST_F(qt_window, ClickingARadioRunsItsCallbackAndTheGroupFollows) {
    auto* transfer = widget<QRadioButton>("transfer_radio");
    auto* pole_zero = widget<QRadioButton>("pole_zero_radio");
    ASSERT_TRUE(transfer && pole_zero);
    EXPECT_TRUE(pole_zero->isChecked());
    QTest::mouseClick(transfer, Qt::LeftButton);
    EXPECT_EQ(value("transfer_radio"), 1.0);
    EXPECT_EQ(value("pole_zero_radio"), 0.0);
    EXPECT_TRUE(transfer->isChecked());
    EXPECT_FALSE(pole_zero->isChecked());
    EXPECT_EQ(handles().pll_plot_type, "transfer");
    EXPECT_EQ(applies, 1);

    // Clicking the selected radio keeps it selected.
    QTest::mouseClick(transfer, Qt::LeftButton);
    EXPECT_TRUE(transfer->isChecked());
    EXPECT_EQ(value("transfer_radio"), 1.0);
    // The count rises although no state changed, so the callback must hang on the click itself and
    // not on a change of the checked state.
    EXPECT_EQ(applies, 2);

    // The keyboard works as the mouse does.
    auto* cheby1 = widget<QRadioButton>("cheby1_radio");
    cheby1->setFocus();
    // Space is the key a Qt button takes as a click.
    QTest::keyClick(cheby1, Qt::Key_Space);
    EXPECT_EQ(handles().pll_shape, "cheby1");
    // Choosing this shape also switches on the ripple field and fills it with a prompt, so the
    // callback's changes to other controls must reach their widgets too.
    EXPECT_TRUE(widget<QLineEdit>("pripple_value")->isEnabled());
    EXPECT_EQ(widget<QLineEdit>("pripple_value")->text(), "Passband?");
}

// Follows one field through a full cycle: off at start, switched on with a prompt, filled in,
// switched off again. The white and grey backgrounds are part of what is checked.
TEST_F(qt_window, TogglesSwitchTheirFieldsInTheWindow) {
    auto* toggle = widget<QCheckBox>("vco_toggle");
    auto* field = widget<QLineEdit>("vco_value");
    ASSERT_TRUE(toggle && field);
    EXPECT_FALSE(field->isEnabled());
    // On the box itself: the widget may be wider than its label.
    const QPoint box(8, toggle->height() / 2);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, box);
    EXPECT_EQ(value("vco_toggle"), 1.0);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), "Value?");
    EXPECT_EQ(field->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));

    // Selecting everything makes the typed text replace the "Value?" prompt; without it the keys
    // would be added to the prompt.
    field->selectAll();
    QTest::keyClicks(field, "-100");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(text("vco_value"), "-100");
    QTest::mouseClick(toggle, Qt::LeftButton, {}, box);
    EXPECT_FALSE(field->isEnabled());
    EXPECT_EQ(field->text(), "");
    // QColor keeps 16 bits per channel and compares them exactly, so the expected colour is given
    // in fractions. 0.831 becomes 54460, while the 8-bit value 212 would become 54484 and not
    // match.
    EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Base),
              QColor::fromRgbF(0.831f, 0.816f, 0.784f));
    // Switching off empties the field, but the text typed last is kept in the handles.
    EXPECT_EQ(handles().vco_old_value, "-100");
}

TEST_F(qt_window, EnterInAFieldRunsItsCallback) {
    auto* fo = widget<QLineEdit>("fo_value");
    ASSERT_TRUE(fo);
    QTest::keyClicks(fo, "abc");
    EXPECT_EQ(text("fo_value"), "abc"); // the model follows each key
    EXPECT_TRUE(svc.events().empty());  // the callback waits for Enter
    QTest::keyClick(fo, Qt::Key_Return);
    // The typed text is evaluated as an expression, so an unknown name ends in an error dialog
    // that shows the failed assignment as its title.
    EXPECT_EQ(
        svc.take_events(),
        (std::vector<service_event>{
            {kind::error_dialog, "Undefined function or variable 'abc'", "Error: fo = abc", {}}}));
    // Enter again runs it again, even with the text unchanged.
    QTest::keyClick(fo, Qt::Key_Return);
    // take_events() emptied the list above, so this single event belongs to the second Enter.
    EXPECT_EQ(svc.take_events().size(), 1u);

    auto* xmin = widget<QLineEdit>("xmin_value");
    xmin->selectAll();
    QTest::keyClicks(xmin, "1e3");
    QTest::keyClick(xmin, Qt::Key_Return);
    // The limit is stored under the plot type in force, which is pole_zero in a fresh window.
    EXPECT_EQ(handles().pll_xmin_pole_zero, "1e3");
}

// Apply works from the stored handles, so a text still being typed must be stored by the field's
// own callback first. In the other order apply would see the old limit.
TEST_F(qt_window, CtrlReturnInAFieldRunsItsCallbackBeforeApply) {
    std::string remembered_at_apply;
    // Defining the name again replaces the fixture's callback, so this one has to count applies
    // itself. It copies the limit at the moment it runs, because looking after the key press could
    // not show which callback came first.
    program.define("apply_Callback", [&](runtime&, handle, pll_handles hs) {
        ++applies;
        remembered_at_apply = hs.pll_xmin_pole_zero;
    });
    // Qt gives keyboard focus and window-wide shortcuts to the active window, and no user is there
    // to activate it.
    QApplication::setActiveWindow(view->widget_of(fig));
    auto* xmin = widget<QLineEdit>("xmin_value");
    xmin->setFocus();
    xmin->selectAll();
    QTest::keyClicks(xmin, "1e3");
    QTest::keyClick(xmin, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(remembered_at_apply, "1e3");
}

// No event loop runs between a change of the model and its check, so the widget has to follow
// within the same call.
TEST_F(qt_window, TheModelReachesTheWidgets) {
    auto* fo = widget<QLineEdit>("fo_value");
    auto* k = widget<QLineEdit>("k_value");
    ASSERT_TRUE(fo && k);
    rt.set_string(h("fo_value"), "1e6");
    EXPECT_EQ(fo->text(), "1e6");
    rt.set_enable(h("fo_value"), "off");
    EXPECT_FALSE(fo->isEnabled());
    rt.set_string(h("k_value"), "1.25e7");
    EXPECT_EQ(k->text(), "1.25e7");
    EXPECT_TRUE(k->isReadOnly());
    EXPECT_EQ(k->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(k->palette().color(QPalette::Active, QPalette::Text), QColor::fromRgbF(1, 1, 0.5));
    // Set from the model, the radio must follow without a click.
    rt.set_value(h("order3_radio"), 1);
    EXPECT_TRUE(widget<QRadioButton>("order3_radio")->isChecked());

    auto* design = view->widget_of(fig);
    auto* plot = view->widget_of(handles().fighandle);
    ASSERT_TRUE(design && plot);
    EXPECT_EQ(design->windowTitle(), "Lumora");
    EXPECT_EQ(plot->windowTitle(), "Plot for Lumora");
}

TEST_F(qt_window, MenusCarryShortcutsAndRunTheirCallbacks) {
    std::vector<std::string> ran;
    for (const char* name :
         {"open_Callback", "save_Callback", "saveas_Callback", "print_Callback", "close_Callback",
          "copy_param_Callback", "copy_plot_Callback", "load_mask_data_Callback"})
        program.define(name, [&ran, name](runtime&, handle, pll_handles) { ran.push_back(name); });
    // The ampersand marks the mnemonic letter and is part of the label looked up. The rows are in
    // the order of the callback names above, which the final comparison relies on.
    const std::pair<const char*, const char*> items[] = {
        {"&Open...", "Ctrl+O"},
        {"&Save", "Ctrl+S"},
        {"Save &As...", "Ctrl+Shift+S"},
        {"&Print...", "Ctrl+P"},
        {"&Close", "Ctrl+W"},
        {"Copy &Parameters", "Ctrl+Shift+C"},
        {"Copy P&lot", "Ctrl+Alt+C"},
        {"Load &Mask Data...", "Ctrl+M"},
    };
    for (const auto& [label, keys] : items) {
        QAction* a = menu_action(label);
        ASSERT_NE(a, nullptr) << label;
        EXPECT_EQ(a->shortcut(), QKeySequence(keys)) << label;
        // The action is fired directly, without opening a menu or pressing keys; the shortcut
        // itself is compared, not typed.
        a->trigger();
    }
    EXPECT_EQ(ran,
              (std::vector<std::string>{"open_Callback", "save_Callback", "saveas_Callback",
                                        "print_Callback", "close_Callback", "copy_param_Callback",
                                        "copy_plot_Callback", "load_mask_data_Callback"}));
}

// How many pixels of the picture are close to this colour (curves are drawn
// smoothed, so their edges blend into the background).
int pixels_of(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1 per pixel, and every channel must be less than 40 off.
            // For yellow (255, 255, 0), a pixel (220, 220, 30) counts, while (200, 200, 0) is 55
            // off in red and does not.
            n += std::abs(c.red() - colour.red()) < 40 &&
                 std::abs(c.green() - colour.green()) < 40 &&
                 std::abs(c.blue() - colour.blue()) < 40;
        }
    return n;
}

TEST_F(qt_window, ThePlotWindowDrawsTheCurvesOfItsAxes) {
    QWidget* axes_widget = view->widget_of(handles().axes1);
    ASSERT_NE(axes_widget, nullptr);
    // Makes these axes current, since the plot and legend calls below name none.
    axes(rt, handles().axes1);
    QImage before = axes_widget->grab().toImage();
    // The empty picture is the baseline: with no yellow in it, the yellow found later must come
    // from the drawing calls.
    EXPECT_EQ(pixels_of(before, Qt::yellow), 0);
    EXPECT_GT(pixels_of(before, Qt::black), before.width() * before.height() / 2);

    // One zigzag and one level line at 0.5, told apart afterwards by colour in the order they were
    // plotted: yellow, then magenta.
    for (handle l : plot(rt, {{{0, 1, 2, 3}, {0, 1, 0, 1}, ""}, {{0, 3}, {0.5, 0.5}, ""}}))
        set_line_width(rt, l, 1.5);
    legend(rt, {"first", "second"});
    QImage after = axes_widget->grab().toImage();
    EXPECT_GT(pixels_of(after, Qt::yellow), 50);  // the first curve
    EXPECT_GT(pixels_of(after, Qt::magenta), 50); // the second
    EXPECT_GT(pixels_of(after, Qt::white), 200);  // frame and legend box
}

TEST_F(qt_window, ClosingTheDesignWindowRunsTheCloseRequest) {
    // Fetched before the close, because both figures are gone after it.
    handle plot = handles().fighandle;
    view->widget_of(fig)->close();
    EXPECT_TRUE(svc.ended());
    EXPECT_FALSE(rt.is_valid(fig));
    EXPECT_FALSE(rt.is_valid(plot));
    // A figure that no longer exists has no widget, so a pointer taken before the close must not
    // be used here.
    EXPECT_EQ(view->widget_of(fig), nullptr);
}

// The reverse of the test above: the plot window goes alone, and the program does not end.
TEST_F(qt_window, ClosingThePlotWindowKeepsTheDesignWindow) {
    handle plot = handles().fighandle;
    view->widget_of(plot)->close();
    EXPECT_FALSE(rt.is_valid(plot));
    EXPECT_TRUE(rt.is_valid(fig));
    EXPECT_FALSE(svc.ended());
}

TEST_F(qt_window, TabLeavesASwitchedOffFieldOut) {
    QWidget* design = view->widget_of(fig);
    QApplication::setActiveWindow(design);
    auto* fo = widget<QLineEdit>("fo_value");
    fo->setFocus();
    // Lets pending activation and focus events be handled before Tab is pressed.
    QApplication::processEvents();
    QTest::keyClick(fo, Qt::Key_Tab);
    // fz/fo is switched off at start, so the next stop is the first shape.
    EXPECT_EQ(QApplication::focusWidget(), view->widget_of(h("butter_radio")));
}

// The real services: which dialogs wait for the user and which do not.
class qt_dialogs : public ::testing::Test {
  protected:
    qt_services services;
    // Runs f on the dialog once it is open, looking for it while the call
    // under test waits in its own event loop.
    template <class F> void when_open(F f) {
        // On the heap because when_open returns before the dialog exists. Call it before the call
        // under test, which then blocks; the timer deletes itself once it has found a dialog.
        auto* poll = new QTimer;
        poll->setInterval(10);
        // f is copied into the slot, but whatever f captured by reference must live until the
        // dialog has been handled.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, f] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                    // Stopped before f runs, since f may process events and a further tick would
                    // call it again. Deletion is deferred because the timer is still emitting the
                    // signal that runs this code.
                    poll->stop();
                    poll->deleteLater();
                    f(d);
                    return;
                }
        });
        poll->start();
    }
    static QAbstractButton* button(QDialog* d, const QString& text) {
        // Searches nested children too. The text must match exactly, mnemonic ampersand included;
        // the result is null if no button has it.
        for (auto* b : d->findChildren<QAbstractButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

TEST_F(qt_dialogs, AnErrorDialogIsModalButDoesNotWait) {
    services.error_dialog("Error: fo is not defined!", "Undefined fo");
    // The call has already returned and no event loop has run, yet the box must be visible: that
    // is the "does not wait" half of the test.
    QMessageBox* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
            shown = m;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Undefined fo");
    EXPECT_EQ(shown->text(), "Error: fo is not defined!");
    EXPECT_TRUE(shown->isModal());
    shown->close();
    // Carries out deletions posted by the close now, as no event loop runs here to do it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(qt_dialogs, AMessageBoxWaitsUntilClosed) {
    // Stays false if the call returns without ever opening a dialog.
    bool seen = false;
    when_open([&seen](QDialog* d) {
        seen = d->windowTitle() == "Error trying to locate VortanShared home directory";
        d->accept();
    });
    services.message_box_wait("text", "Error trying to locate VortanShared home directory");
    EXPECT_TRUE(seen); // the box was open while the call waited
}

TEST_F(qt_dialogs, AQuestionAnswersWithTheButtonOrEmptyWhenClosed) {
    when_open([](QDialog* d) {
        QAbstractButton* yes = button(d, "Yes");
        ASSERT_NE(yes, nullptr);
        yes->click();
    });
    EXPECT_EQ(services.question_dialog("Do you really want to close?", "Confirm Close", "Yes", "No",
                                       "No"),
              "Yes");
    // Rejecting stands for closing the box without a button. The answer must then be empty and not
    // the default, "No".
    when_open([](QDialog* d) { d->reject(); });
    EXPECT_EQ(services.question_dialog("Do you really want to close?", "Confirm Close", "Yes", "No",
                                       "No"),
              "");
}

// A long run: the dialog comes after half a second, holds every window, and
// its Cancel button (or Escape) makes the run's next step answer false.
TEST_F(qt_dialogs, AFileDialogShowsItsFiltersAndTellsWhichWasChosen) {
    // TempDir() ends in a path separator, so the file name can simply be appended.
    const std::string folder = ::testing::TempDir();
    const file_filter filter{{"*.eps", "B/W Postscript (*.eps)"},
                             {"*.epsc", "Color Postscript (*.epsc)"},
                             {"*.png", ""}};
    QStringList offered;
    when_open([&offered, folder](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        offered = fd->nameFilters();
        fd->selectNameFilter(offered.at(1));
        fd->selectFile(QString::fromStdString(folder + "plot.epsc"));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(fd)->accept();
    });
    file_choice c = services.save_file_dialog(filter, "Print To File", "");
    // A description that names its pattern is not given it twice.
    EXPECT_EQ(offered, (QStringList{"B/W Postscript (*.eps)", "Color Postscript (*.epsc)", "*.png",
                                    "All files (*)"}));
    EXPECT_FALSE(c.cancelled);
    EXPECT_EQ(c.file, "plot.epsc");
    // Filters are counted from 1: offered.at(1), the second one, comes back as 2.
    EXPECT_EQ(c.filter, 2);

    when_open([](QDialog* d) { d->reject(); });
    EXPECT_TRUE(services.open_file_dialog(filter, "Open", "").cancelled);
}

TEST_F(qt_dialogs, ALongRunShowsItsProgressAndCanBeCancelled) {
    for (bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Cancel button");
        // Far more steps than the time limit allows: at 500 microseconds or more each, 20 seconds
        // hold at most 40000. The run cannot reach its end, so a false answer has to come from the
        // cancelling.
        const std::size_t total = 1000000;
        QString label;
        bool holds_every_window = false;
        when_open([&](QDialog* d) {
            auto* progress = qobject_cast<QProgressDialog*>(d);
            ASSERT_NE(progress, nullptr);
            label = progress->labelText();
            holds_every_window = d->windowModality() == Qt::ApplicationModal &&
                                 QApplication::activeModalWidget() == d;
            QAbstractButton* cancel = button(d, "Cancel");
            ASSERT_NE(cancel, nullptr);
            if (by_escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                cancel->click();
        });
        QElapsedTimer clock;
        clock.start();
        services.progress_begin(total);
        std::size_t done = 0;
        bool going = true;
        // The run stops at the answer; the time limit only guards the test.
        while (going && clock.elapsed() < 20000) {
            QThread::usleep(500);
            // This loop processes no events itself, so the polling timer can fire, and the cancel
            // arrive, only while the service's own calls process them.
            going = services.progress_step(++done);
        }
        EXPECT_FALSE(going);
        // The clock started before the run did, so an earlier end would mean that the dialog came
        // too soon.
        EXPECT_GE(clock.elapsed(), progress_window::show_after_ms);
        // The count depends on timing, so any number is accepted, for example "950 of 1000000
        // cases done".
        EXPECT_TRUE(QRegularExpression("^\\d+ of 1000000 cases done$").match(label).hasMatch())
            << label.toStdString();
        EXPECT_TRUE(holds_every_window);
        EXPECT_FALSE(services.progress_step(done + 1)); // cancelled stays cancelled
        services.progress_end();
        // Ending a cancelled run also drops its dialog, so the second pass starts without one.
        EXPECT_EQ(services.progress().dialog(), nullptr);
    }

    // The next run starts afresh.
    services.progress_begin(3);
    // True again after two cancelled runs, so progress_begin must clear the cancelled state.
    EXPECT_TRUE(services.progress_step(1));
    services.progress_end();
}

TEST_F(qt_dialogs, AShortRunShowsNoProgress) {
    // Looks for a visible dialog, as a hidden one may exist without disturbing the user.
    auto progress_shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                return true;
        return false;
    };
    // The steps do no work, so 200 of them should finish well before the dialog's delay is over.
    services.progress_begin(200);
    for (std::size_t i = 1; i <= 200; ++i) {
        ASSERT_TRUE(services.progress_step(i));
        ASSERT_FALSE(progress_shown()) << "after step " << i;
    }
    services.progress_end();
    EXPECT_EQ(services.progress().dialog(), nullptr);
    EXPECT_FALSE(progress_shown());
}

} // namespace
} // namespace window_test
