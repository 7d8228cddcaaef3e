#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <cstddef>
#include <functional>

class QWidget;

namespace loop_window {

// The dialog of a long run, Apply's or a background job's: Cancel, Escape
// and the close box all call on_cancel. The caller owns it.
QProgressDialog* open_progress_dialog(QWidget* owner, const QString& title,
                                      Qt::WindowModality modality, std::function<void()> on_cancel);

// "12 of 41 cases done" on the dialog and its bar; a total of 0 (not known)
// shows the count alone and a busy bar.
void show_progress(QProgressDialog* dialog, std::size_t done, std::size_t total,
                   const QString& steps);

// The progress of a long run as the real program shows it. Nothing appears
// for a run shorter than a glance; after that a dialog "n of N cases done"
// with a Cancel button holds every window's input, so nothing (Apply least
// of all) can start while the run goes on, and the window events are
// handled only every few dozen milliseconds, so that a sweep of thousands
// of cases pays for a handful of repaints rather than one per case.
class progress_window {
  public:
    // Where the dialog sits: the window the user works in.
    explicit progress_window(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
    ~progress_window();
    progress_window(const progress_window&) = delete;
    progress_window& operator=(const progress_window&) = delete;

    void begin(std::size_t total);
    // False once the user has asked to cancel.
    bool step(std::size_t done);
    void end();

    // The dialog while it shows, else null.
    QProgressDialog* dialog() const { return dialog_; }

    static constexpr int show_after_ms = 500;
    static constexpr int refresh_every_ms = 80;

  private:
    void show_dialog();
    void refresh(std::size_t done);

    std::function<QWidget*()> owner_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer clock_;
    qint64 next_refresh_ms_ = 0;
    std::size_t total_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
};

} // namespace loop_window
