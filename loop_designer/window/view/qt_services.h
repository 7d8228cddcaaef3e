#pragma once

#include <QPointer>

#include <functional>
#include <vector>

#include "runtime/services.h"
#include "window/view/background_run.h"
#include "window/view/progress_window.h"

namespace loop_window {

// The window code is written in the runtime's names (handles, properties,
// services) throughout.
using namespace loop_runtime;

class qt_view;

// The services of the real program: Qt dialogs, the clipboard, the console
// on standard output, and the end of the event loop.
class qt_services : public runtime_services {
  public:
    explicit qt_services(const qt_view* view = nullptr);
    // Stops the jobs still running and waits for them.
    ~qt_services() override;
    qt_services(const qt_services&) = delete;
    qt_services& operator=(const qt_services&) = delete;
    void set_view(const qt_view* view) { view_ = view; }

    void error_dialog(const std::string& message, const std::string& title) override;
    void message_box_wait(const std::string& message, const std::string& title) override;
    std::string question_dialog(const std::string& question, const std::string& title,
                                const std::string& button1, const std::string& button2,
                                const std::string& default_button) override;
    file_choice open_file_dialog(const file_filter& filter, const std::string& title,
                                 const std::string& default_name) override;
    file_choice save_file_dialog(const file_filter& filter, const std::string& title,
                                 const std::string& default_name) override;
    void print_figure(runtime& rt, handle figure, const std::string& device,
                      const std::string& path) override;
    void copy_text(const std::string& text) override;
    void console_line(const std::string& line) override;
    void end_program() override;

    void progress_begin(std::size_t total) override { progress_.begin(total); }
    bool progress_step(std::size_t done) override { return progress_.step(done); }
    void progress_end() override { progress_.end(); }
    const progress_window& progress() const { return progress_; }

    // The job's work on a thread of its own, its done on the window's thread.
    void run_in_background(loop_runtime::background_job job) override;
    // The jobs still running, oldest first.
    std::vector<background_run*> background_runs() const;

    // Printing to a file is the plot renderer's; the program hands it in.
    using file_printer =
        std::function<void(runtime&, handle, const std::string& device, const std::string& path)>;
    void set_file_printer(file_printer p) { file_printer_ = std::move(p); }

  private:
    const qt_view* view_;
    file_printer file_printer_;
    progress_window progress_;
    std::vector<QPointer<background_run>> runs_;
};

} // namespace loop_window
