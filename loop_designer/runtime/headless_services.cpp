/*
 * Stands in for the user interface: calls that would show something are appended to one event list
 * instead, in call order. Question and file dialogs then take the next prepared answer from their
 * queue, or return an empty one when the queue has run out. Foreground progress and background
 * jobs keep their own records outside the event list. Both obey the same cancel count, which each
 * background job reads once as it starts.
 */
#include "runtime/headless_services.h"

#include <algorithm>

namespace loop_runtime {

namespace {
// Flattens the filter into pattern, description pairs and puts the default name last, even when it
// is empty. Two filter rows and a name give five entries, so the name is found at the back.
std::vector<std::string> filter_details(const file_filter& filter, const std::string& name) {
    std::vector<std::string> d;
    for (const auto& [pattern, description] : filter) {
        d.push_back(pattern);
        d.push_back(description);
    }
    d.push_back(name);
    return d;
}
} // namespace

void headless_services::error_dialog(const std::string& message, const std::string& title) {
    events_.push_back({service_event::kind::error_dialog, message, title, {}});
}

void headless_services::message_box_wait(const std::string& message, const std::string& title) {
    events_.push_back({service_event::kind::message_box, message, title, {}});
}

std::string headless_services::question_dialog(const std::string& question,
                                               const std::string& title, const std::string& button1,
                                               const std::string& button2,
                                               const std::string& default_button) {
    events_.push_back(
        {service_event::kind::question, question, title, {button1, button2, default_button}});
    // The question is already recorded here, so an unanswered one still shows in the events. The
    // default button is only recorded and never chosen as the answer.
    if (questions_.empty())
        return {};
    std::string a = questions_.front();
    questions_.pop_front();
    return a;
}

file_choice headless_services::open_file_dialog(const file_filter& filter, const std::string& title,
                                                const std::string& default_name) {
    events_.push_back(
        {service_event::kind::open_file, "", title, filter_details(filter, default_name)});
    if (files_.empty())
        return {};
    file_choice c = files_.front();
    files_.pop_front();
    return c;
}

file_choice headless_services::save_file_dialog(const file_filter& filter, const std::string& title,
                                                const std::string& default_name) {
    events_.push_back(
        {service_event::kind::save_file, "", title, filter_details(filter, default_name)});
    // Save dialogs draw from the same queue as open dialogs, so a script must queue its file
    // answers in the overall order of both.
    if (files_.empty())
        return {};
    file_choice c = files_.front();
    files_.pop_front();
    return c;
}

void headless_services::print_figure(runtime& rt, handle figure, const std::string& device,
                                     const std::string& path) {
    events_.push_back({service_event::kind::print, device, path, {std::to_string(figure)}});
    // The event goes in first, so anything the printer itself reports comes after it.
    if (printer_)
        printer_(rt, figure, device, path);
}

void headless_services::copy_text(const std::string& text) {
    events_.push_back({service_event::kind::clipboard, text, {}, {}});
}

void headless_services::console_line(const std::string& line) {
    events_.push_back({service_event::kind::console, line, "", {}});
}

void headless_services::end_program() {
    // Only a flag and an event: control returns to the caller, which goes on running.
    ended_ = true;
    events_.push_back({service_event::kind::end, "", "", {}});
}

std::vector<service_event> headless_services::take_events() {
    std::vector<service_event> out;
    // The swap leaves the list empty for the next batch of events; the ended flag and the progress
    // records stay.
    out.swap(events_);
    return out;
}

std::vector<service_event> headless_services::events_of(service_event::kind k) const {
    std::vector<service_event> out;
    std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
                 [k](const service_event& e) { return e.what == k; });
    return out;
}

void headless_services::progress_begin(std::size_t total) {
    progress_total_ = total;
    // Steps of an earlier run are dropped, so the record covers the latest run only.
    progress_steps_.clear();
    progress_open_ = true;
}

bool headless_services::progress_step(std::size_t done) {
    progress_steps_.push_back(done);
    // True means go on. With a cancel count of 3, steps 1 and 2 return true and step 3 returns
    // false.
    return cancel_after_ == 0 || done < cancel_after_;
}

void headless_services::progress_end() {
    progress_open_ = false;
}

namespace {
// The user's cancel as the script has it: asked once the work has reported
// the given count.
class scripted_progress : public job_progress {
  public:
    scripted_progress(std::size_t total, std::size_t cancel_after)
        : job_progress(total), cancel_after_(cancel_after) {}
    bool cancelled() const override {
        // A count of 0 leaves only the base class's own cancel in force.
        return job_progress::cancelled() || (cancel_after_ != 0 && done() >= cancel_after_);
    }

  private:
    std::size_t cancel_after_;
};
} // namespace

void headless_services::run_in_background(background_job job) {
    jobs_.push_back(job.title);
    scripted_progress progress(job.total, cancel_after_);
    // The count is kept before done runs: done may start the next job.
    auto done = std::move(job.done);
    // The wrapper refers to locals of this call, which works because the job runs to its end
    // before the call returns. The count is stored first, so a job started from inside done
    // overwrites it with its own, later count.
    job.done = [&](const job_end& end) {
        last_job_done_ = progress.done();
        if (done)
            done(end);
    };
    run_job_here(job, progress);
}

} // namespace loop_runtime
