#include "window/view/background_run.h"

#include <QWidget>

#include <algorithm>

namespace loop_window {

namespace {
// The bar counts in thousandths: a job's step count may exceed an int.
constexpr int bar_steps = 1000;
} // namespace

background_run::background_run(loop_runtime::background_job job, QWidget* owner)
    : job_(std::move(job)), owner_(owner), progress_(job_.total) {
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, &background_run::poll);
    timer_.start(poll_every_ms);
    worker_ = std::thread([this] {
        end_ = loop_runtime::run_job_work(job_, progress_);
        returned_ = true;
    });
}

background_run::~background_run() {
    progress_.cancel();
    if (worker_.joinable())
        worker_.join();
    delete dialog_;
}

void background_run::poll() {
    if (returned_) {
        finish();
        return;
    }
    if (clock_.elapsed() < show_after_ms)
        return;
    if (!dialog_) {
        auto* d = new QProgressDialog(QString(), "Cancel", 0, bar_steps, owner_);
        d->setWindowTitle(QString::fromStdString(job_.title));
        d->setWindowModality(Qt::NonModal);
        d->setAutoClose(false);
        d->setAutoReset(false);
        d->setMinimumDuration(0);
        // Cancel, Escape and the close box all ask the work to stop; the
        // dialog goes when the work has.
        connect(d, &QProgressDialog::canceled, this, [this] { progress_.cancel(); });
        connect(d, &QDialog::rejected, this, [this] { progress_.cancel(); });
        dialog_ = d;
        d->show();
    }
    const std::size_t total = progress_.total();
    const std::size_t done = total ? std::min(progress_.done(), total) : progress_.done();
    const QString steps = QString::fromStdString(job_.steps);
    dialog_->setLabelText(total ? QString("%1 of %2 %3 done").arg(done).arg(total).arg(steps)
                                : QString("%1 %2 done").arg(done).arg(steps));
    dialog_->setMaximum(total ? bar_steps : 0);
    if (total)
        dialog_->setValue(int(double(done) / double(total) * bar_steps));
}

void background_run::finish() {
    timer_.stop();
    worker_.join();
    delete dialog_;
    // done may start the next job, or end the program: this run is out of
    // the way first.
    auto done = std::move(job_.done);
    const loop_runtime::job_end end = end_;
    deleteLater();
    if (done)
        done(end);
}

} // namespace loop_window
