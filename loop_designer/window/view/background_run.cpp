#include "window/view/background_run.h"

#include <QWidget>

#include "window/view/progress_window.h"

namespace loop_window {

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
    // Not modal: the windows stay in use while the job runs.
    if (!dialog_)
        dialog_ = open_progress_dialog(owner_, QString::fromStdString(job_.title), Qt::NonModal,
                                       [this] { progress_.cancel(); });
    show_progress(dialog_, progress_.done(), progress_.total(), QString::fromStdString(job_.steps));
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
