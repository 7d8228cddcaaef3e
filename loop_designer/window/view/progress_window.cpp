#include "window/view/progress_window.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace loop_window {

namespace {
// The bar counts in steps of a thousandth: a run's case count may exceed an
// int.
constexpr int bar_steps = 1000;
} // namespace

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
    auto* d = new QProgressDialog(QString(), "Cancel", 0, total_ ? bar_steps : 0,
                                  owner_ ? owner_() : nullptr);
    d->setWindowTitle("Apply");
    // Every window waits: closing the plot window or pressing Apply again
    // in the middle of a run would pull the run's objects from under it.
    d->setWindowModality(Qt::ApplicationModal);
    d->setAutoClose(false);
    d->setAutoReset(false);
    d->setMinimumDuration(0);
    // Cancel, Escape and the close box all stop the run.
    QObject::connect(d, &QProgressDialog::canceled, d, [this] { cancelled_ = true; });
    QObject::connect(d, &QDialog::rejected, d, [this] { cancelled_ = true; });
    dialog_ = d;
    d->show();
}

void progress_window::refresh(std::size_t done) {
    done = std::min(done, total_);
    dialog_->setLabelText(QString("%1 of %2 cases done").arg(done).arg(total_));
    if (total_)
        dialog_->setValue(int(double(done) / double(total_) * bar_steps));
    QCoreApplication::processEvents();
}

} // namespace loop_window
