/*
 * Answers the runtime's service calls with Qt dialogs, the clipboard, standard output and
 * background runs. Both file dialogs take the same path: the filter becomes a list of entries, Qt
 * returns a path and the entry picked, and these are turned back into a file_choice. Dialogs sit
 * on the view's active window, or on no parent when there is no view. Background jobs are held
 * through QPointers, so a run that has been destroyed reads as null and is skipped or pruned.
 * Printing splits in two: a bitmap without a path goes to the clipboard, and everything else goes
 * to the file printer, which must be set first.
 */
#include "window/view/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

#include "runtime/runtime.h"
#include "window/view/figure_printing.h"
#include "window/view/qt_view.h"

namespace loop_window {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// "Description (pattern)" entries, as the file dialogs take them.
// "Description (pattern)" entries, as the file dialogs take them; a
// description that already ends in its pattern is shown as it is.
QStringList filter_entries(const file_filter& filter) {
    QStringList parts;
    for (const auto& [pattern, description] : filter) {
        const QString shown = q(description), in_brackets = "(" + q(pattern) + ")";
        parts << (description.empty()           ? q(pattern)
                  : shown.endsWith(in_brackets) ? shown
                                                : shown + " " + in_brackets);
    }
    // This entry has to stay last: with_filter tells it from the real filters by its position
    // alone.
    parts << "All files (*)";
    return parts;
}

// The choice with the filter the user picked, counted from 1 (0 for "All
// files" or none).
file_choice with_filter(file_choice c, const QStringList& entries, const QString& selected) {
    const qsizetype i = entries.indexOf(selected);
    // With two filters there are three entries. Picking the second gives i = 1 and filter 2;
    // picking "All files" gives i = 2, and 3 < 3 fails, so filter is 0. An unknown or empty
    // selection gives i = -1 and also 0.
    c.filter = (i >= 0 && i + 1 < entries.size()) ? int(i + 1) : 0;
    return c;
}

// An empty path, which Qt returns when the user cancels, leaves the choice at its defaults; only a
// real path clears cancelled. For example, "/data/loop.txt" gives the file "loop.txt" and the
// folder "/data/".
file_choice split_choice(const QString& path) {
    file_choice c;
    if (path.isEmpty())
        return c;
    QFileInfo info(path);
    c.cancelled = false;
    c.file = info.fileName().toStdString();
    c.folder = info.absolutePath().toStdString() + "/";
    return c;
}

} // namespace

// The lambda reads view_ each time a progress dialog opens, so a view given later through set_view
// is used too.
qt_services::qt_services(const qt_view* view)
    : view_(view), progress_([this] { return view_ ? view_->active_window() : nullptr; }) {}

qt_services::~qt_services() {
    // Deleting the runs here, in the body, ends them while the members their done wrappers reach
    // through this still exist. A run already gone is null, and deleting null does nothing.
    for (const QPointer<background_run>& r : runs_)
        delete r.data();
}

void qt_services::run_in_background(loop_runtime::background_job job) {
    std::erase_if(runs_, [](const QPointer<background_run>& r) { return r.isNull(); });
    // What done throws is the user's to read, not the event loop's to meet.
    auto done = std::move(job.done);
    // The title is copied into the wrapper because job itself is moved into the run below, and the
    // old done was moved out first because this assignment replaces it.
    job.done = [this, done = std::move(done), title = job.title](const loop_runtime::job_end& end) {
        if (!done)
            return;
        try {
            done(end);
        } catch (const std::exception& e) {
            error_dialog(e.what(), title);
        }
    };
    runs_.emplace_back(
        new background_run(std::move(job), view_ ? view_->active_window() : nullptr));
}

std::vector<background_run*> qt_services::background_runs() const {
    std::vector<background_run*> live;
    for (const QPointer<background_run>& r : runs_)
        if (r)
            live.push_back(r.data());
    return live;
}

void qt_services::error_dialog(const std::string& message, const std::string& title) {
    // Modal for the user, but the program goes on at once.
    auto* box = new QMessageBox(QMessageBox::Critical, q(title), q(message), QMessageBox::Ok,
                                view_ ? view_->active_window() : nullptr);
    // Nothing keeps a pointer to the box, so it must free itself when the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void qt_services::message_box_wait(const std::string& message, const std::string& title) {
    QMessageBox box(QMessageBox::Critical, q(title), q(message), QMessageBox::Ok,
                    view_ ? view_->active_window() : nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    // Runs a nested event loop until the box is closed, which is why the box can live on the stack
    // here.
    box.exec();
}

std::string qt_services::question_dialog(const std::string& question, const std::string& title,
                                         const std::string& button1, const std::string& button2,
                                         const std::string& default_button) {
    // A dialog of its own, so that closing it answers with the empty text
    // rather than with one of the two buttons.
    QDialog dialog(view_ ? view_->active_window() : nullptr);
    dialog.setWindowTitle(q(title));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(q(question)));
    auto* buttons = new QDialogButtonBox;
    std::string answer;
    for (const std::string& label : {button1, button2}) {
        // An action role neither accepts nor rejects the dialog, so the click handler has to close
        // it.
        QPushButton* b = buttons->addButton(q(label), QDialogButtonBox::ActionRole);
        if (label == default_button) {
            b->setDefault(true);
            b->setFocus();
        }
        // The label is captured by value because the loop's list is gone by the time a button is
        // clicked; answer and dialog outlive exec, so references to them hold.
        QObject::connect(b, &QPushButton::clicked, &dialog, [&answer, &dialog, label] {
            answer = label;
            dialog.accept();
        });
    }
    layout->addWidget(buttons);
    dialog.exec();
    return answer;
}

file_choice qt_services::open_file_dialog(const file_filter& filter, const std::string& title,
                                          const std::string& default_name) {
    const QStringList entries = filter_entries(filter);
    QString selected;
    // Qt takes the entries joined by ";;" and writes the chosen one to selected, as the same text
    // that with_filter then looks up.
    QString path = QFileDialog::getOpenFileName(view_ ? view_->active_window() : nullptr, q(title),
                                                q(default_name), entries.join(";;"), &selected);
    return with_filter(split_choice(path), entries, selected);
}

file_choice qt_services::save_file_dialog(const file_filter& filter, const std::string& title,
                                          const std::string& default_name) {
    const QStringList entries = filter_entries(filter);
    QString selected;
    QString path = QFileDialog::getSaveFileName(view_ ? view_->active_window() : nullptr, q(title),
                                                q(default_name), entries.join(";;"), &selected);
    return with_filter(split_choice(path), entries, selected);
}

void qt_services::print_figure(runtime& rt, handle figure, const std::string& device,
                               const std::string& path) {
    if (device == "-dbitmap" && path.empty()) {
        if (!view_)
            throw runtime_error("print: the figure has no window to copy");
        QApplication::clipboard()->setImage(figure_bitmap(rt, *view_, figure));
        return;
    }
    if (!file_printer_)
        throw runtime_error("print: no printer for the device " + device);
    file_printer_(rt, figure, device, path);
}

void qt_services::copy_text(const std::string& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void qt_services::console_line(const std::string& line) {
    // endl flushes, so each line appears at once even when output is piped.
    std::cout << line << std::endl;
}

void qt_services::end_program() {
    QCoreApplication::exit(0);
}

} // namespace loop_window
