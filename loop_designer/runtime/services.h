#pragma once

#include <cstddef>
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
};

} // namespace loop_runtime
