#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace loop_runtime {

// One thing the program showed or did, in the order it happened.
struct service_event {
    enum class kind {
        error_dialog,
        message_box,
        question,
        open_file,
        save_file,
        print,
        console,
        end,
        clipboard
    };
    kind what;
    std::string message;              // dialog text, console line, print device
    std::string title;                // dialog title, print path
    std::vector<std::string> details; // buttons, filter patterns, default name
    bool operator==(const service_event&) const = default;
};

// The services for tests and batch runs: every dialog is recorded, question
// and file dialogs are answered from a script in the order they come, and
// an unscripted one is answered as if the user had closed it.
class headless_services : public runtime_services {
  public:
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
    void progress_begin(std::size_t total) override;
    bool progress_step(std::size_t done) override;
    void progress_end() override;
    // Runs the job here, to its end; the scripted cancel applies to it too.
    void run_in_background(background_job job) override;

    // Scripted answers, used first in, first out.
    void answer_question(std::string button) { questions_.push_back(std::move(button)); }
    void answer_file(file_choice choice) { files_.push_back(std::move(choice)); }
    // Where prints go: a batch run renders here; by default prints are only
    // recorded.
    using printer = std::function<void(runtime&, handle, const std::string&, const std::string&)>;
    void set_printer(printer p) { printer_ = std::move(p); }

    // The user's cancel of a long run, as a script: once `done` steps are
    // reported, the run is asked to stop.
    void cancel_after(std::size_t done) { cancel_after_ = done; }
    // The last run's reports: its announced total and the steps reported.
    std::size_t progress_total() const { return progress_total_; }
    const std::vector<std::size_t>& progress_steps() const { return progress_steps_; }
    bool progress_open() const { return progress_open_; }
    // The background jobs run so far: their titles, and the steps the last
    // one reported when it ended.
    const std::vector<std::string>& jobs() const { return jobs_; }
    std::size_t last_job_done() const { return last_job_done_; }

    const std::vector<service_event>& events() const { return events_; }
    std::vector<service_event> take_events();
    // Only the dialogs of one kind, in order.
    std::vector<service_event> events_of(service_event::kind k) const;
    bool ended() const { return ended_; }

  private:
    std::vector<service_event> events_;
    std::deque<std::string> questions_;
    std::deque<file_choice> files_;
    printer printer_;
    bool ended_ = false;
    std::size_t cancel_after_ = 0; // 0: never
    std::size_t progress_total_ = 0;
    std::vector<std::size_t> progress_steps_;
    bool progress_open_ = false;
    std::vector<std::string> jobs_;
    std::size_t last_job_done_ = 0;
};

} // namespace loop_runtime
