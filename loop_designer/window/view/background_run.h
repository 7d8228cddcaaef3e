#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

#include "runtime/services.h"

class QWidget;

namespace loop_window {

// One background job in the real program. Its work runs on a thread of its
// own; the window's thread looks at the job's atomic count every few dozen
// milliseconds, shows "n of N done" with a Cancel once the job lasts longer
// than a glance, and calls the job's done when the work has returned. The
// dialog is not modal: the windows stay in use while the job runs. The
// worker never touches a widget (none of them is thread-safe).
class background_run : public QObject {
  public:
    background_run(loop_runtime::background_job job, QWidget* owner);
    // Asks the work to stop and waits for it; done is not called then.
    ~background_run() override;
    background_run(const background_run&) = delete;
    background_run& operator=(const background_run&) = delete;

    // The dialog while it shows, else null.
    QProgressDialog* dialog() const { return dialog_; }
    const loop_runtime::job_progress& progress() const { return progress_; }
    void cancel() { progress_.cancel(); }

    static constexpr int show_after_ms = 500;
    static constexpr int poll_every_ms = 40;

  private:
    void poll();
    void finish();

    loop_runtime::background_job job_;
    QWidget* owner_;
    loop_runtime::job_progress progress_;
    loop_runtime::job_end end_;
    std::atomic<bool> returned_{false};
    std::thread worker_;
    QTimer timer_;
    QElapsedTimer clock_;
    QPointer<QProgressDialog> dialog_;
};

} // namespace loop_window
