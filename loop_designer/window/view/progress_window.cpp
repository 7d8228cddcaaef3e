#include "window/view/progress_window.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace loop_window {

namespace {
// The bar counts in steps of a thousandth: a run's step count may exceed an
// int.
constexpr int bar_steps = 1000;
} // namespace

QProgressDialog* open_progress_dialog(QWidget* owner, const QString& title,
                                      Qt::WindowModality modality,
                                      std::function<void()> on_cancel) {
    auto* d = new QProgressDialog(QString(), "Cancel", 0, bar_steps, owner);
    d->setWindowTitle(title);
    d->setWindowModality(modality);
    d->setAutoClose(false);
    d->setAutoReset(false);
    d->setMinimumDuration(0);
    QObject::connect(d, &QProgressDialog::canceled, d, on_cancel);
    QObject::connect(d, &QDialog::rejected, d, on_cancel);
    d->show();
    return d;
}

void show_progress(QProgressDialog* dialog, std::size_t done, std::size_t total,
                   const QString& steps) {
    if (total)
        done = std::min(done, total);
    dialog->setLabelText(total ? QString("%1 of %2 %3 done").arg(done).arg(total).arg(steps)
                               : QString("%1 %2 done").arg(done).arg(steps));
    dialog->setMaximum(total ? bar_steps : 0);
    if (total)
        dialog->setValue(int(double(done) / double(total) * bar_steps));
}

progress_window::~progress_window() {
    delete dialog_;
}

void progress_window::begin(std::size_t total) {
    end();
    total_ = total;
    running_ = true;
    cancelled_ = false;
    next_refresh_ms_ = show_after_ms;
    clock_.start();
}

bool progress_window::step(std::size_t done) {
    if (!running_)
        return true;
    if (cancelled_)
        return false;
    if (clock_.elapsed() < next_refresh_ms_)
        return true;
    if (!dialog_)
        show_dialog();
    const qint64 started = clock_.elapsed();
    refresh(done);
    // Window events (repaints of a plot of many curves among them) take
    // at most a third of the run, however slow they are.
    const qint64 spent = clock_.elapsed() - started;
    next_refresh_ms_ = clock_.elapsed() + std::max<qint64>(refresh_every_ms, 2 * spent);
    return !cancelled_;
}

void progress_window::end() {
    running_ = false;
    delete dialog_;
}

void progress_window::show_dialog() {
    // Every window waits: closing the plot window or pressing Apply again
    // in the middle of a run would pull the run's objects from under it.
    dialog_ = open_progress_dialog(owner_ ? owner_() : nullptr, "Apply", Qt::ApplicationModal,
                                   [this] { cancelled_ = true; });
}

void progress_window::refresh(std::size_t done) {
    show_progress(dialog_, done, total_, "cases");
    QCoreApplication::processEvents();
}

} // namespace loop_window
