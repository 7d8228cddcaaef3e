#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace loop_runtime {

class runtime;
using handle = int;

// The filter of a file dialog: pattern and description pairs. A single
// pattern ("*.mat") is one pair with an empty description.
using file_filter = std::vector<std::pair<std::string, std::string>>;

// What uigetfile/uiputfile hand back: a file name and its folder, or
// cancelled (the runtime's 0 and 0).
struct file_choice {
    bool cancelled = true;
    std::string file;
    std::string folder;
    // The filter the user chose, counted from 1; 0 when the dialog does not
    // say.
    int filter = 0;
};

// How far a job that runs off the window's thread has come, and whether the
// user wants it to stop. The work writes the count and reads the cancel from
// its own thread; the window side reads the count and sets the cancel from
// the window's thread, so both sit in atomics.
class job_progress {
  public:
    explicit job_progress(std::size_t total = 0) : total_(total) {}
    virtual ~job_progress() = default;
    job_progress(const job_progress&) = delete;
    job_progress& operator=(const job_progress&) = delete;

    // From the work: steps done so far, and the total when the work has
    // learned it better than its first guess.
    void advance(std::size_t steps = 1) { done_ += steps; }
    void report(std::size_t done) { done_ = done; }
    void report(std::size_t done, std::size_t total) {
        total_ = total;
        done_ = done;
    }
    // The work looks at this between steps and returns early once it is set.
    virtual bool cancelled() const { return cancelled_; }

    // From the window side.
    std::size_t done() const { return done_; }
    std::size_t total() const { return total_; }
    void cancel() { cancelled_ = true; }

  private:
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_;
    std::atomic<bool> cancelled_{false};
};

// How a background job ended.
struct job_end {
    bool cancelled = false; // the user asked it to stop (it may have finished anyway)
    std::string error;      // what the work threw; empty when it returned
};

// Work too long to hold the window for. work runs on a thread of its own: it
// must touch no window, no handle and no runtime object, only what it owns or
// shares through its captures. done runs on the window's thread once work has
// returned, and is where the result reaches the window.
struct background_job {
    std::string title;           // the progress report's title
    std::string steps = "steps"; // what a step is, for "12 of 41 steps done"
    std::size_t total = 0;       // steps the work expects (0: not known)
    std::function<void(job_progress&)> work;
    std::function<void(const job_end&)> done;
};

// The work alone, its exception caught: on whichever thread runs it.
inline job_end run_job_work(background_job& job, job_progress& progress) {
    job_end end;
    try {
        if (job.work)
            job.work(progress);
    } catch (const std::exception& e) {
        end.error = e.what();
    }
    end.cancelled = progress.cancelled();
    return end;
}

// The job run on the calling thread, start to end: what a view without an
// event loop does.
inline void run_job_here(background_job& job, job_progress& progress) {
    const job_end end = run_job_work(job, progress);
    if (job.done)
        job.done(end);
}

// Everything the program asks of the desktop. The callbacks only ever talk
// to this interface, so the same rules run behind a Qt window and in tests.
class runtime_services {
  public:
    virtual ~runtime_services() = default;

    // errordlg(message, title, "modal"): shown modal, but the caller goes on
    // at once.
    virtual void error_dialog(const std::string& message, const std::string& title) = 0;
    // msgbox(message, title, "modal") followed by uiwait: returns when the
    // user has closed the box.
    virtual void message_box_wait(const std::string& message, const std::string& title) = 0;
    // questdlg: the pressed button's text, or the empty text when closed.
    virtual std::string question_dialog(const std::string& question, const std::string& title,
                                        const std::string& button1, const std::string& button2,
                                        const std::string& default_button) = 0;
    virtual file_choice open_file_dialog(const file_filter& filter, const std::string& title,
                                         const std::string& default_name) = 0;
    virtual file_choice save_file_dialog(const file_filter& filter, const std::string& title,
                                         const std::string& default_name) = 0;
    // print(fig, device, path): "-deps", "-depsc" or "-dpdf" to a file, or
    // "-dbitmap" with an empty path to the clipboard.
    virtual void print_figure(runtime& rt, handle figure, const std::string& device,
                              const std::string& path) = 0;
    // Puts text on the clipboard (Copy Parts).
    virtual void copy_text(const std::string& text) = 0;
    // One line on the program's console (no line end).
    virtual void console_line(const std::string& line) = 0;
    // exit: the program is to end.
    virtual void end_program() = 0;

    // A long run's progress. progress_begin announces how many steps the run
    // has; progress_step reports how many are done and answers false once
    // the user has asked to cancel; progress_end closes the report. A view
    // shows the report only when the run lasts longer than a glance; by
    // default nothing is shown and nothing is ever cancelled.
    virtual void progress_begin(std::size_t total) { (void)total; }
    virtual bool progress_step(std::size_t done) {
        (void)done;
        return true;
    }
    virtual void progress_end() {}

    // Starts a background job and returns. A view with an event loop runs
    // job.work on another thread, shows its progress with a Cancel, and calls
    // job.done from the window's thread; by default the job runs here, to its
    // end, before this returns.
    virtual void run_in_background(background_job job) {
        job_progress progress(job.total);
        run_job_here(job, progress);
    }
};

} // namespace loop_runtime
