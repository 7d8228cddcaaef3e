#include "files/batch_runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "files/batch_optimum.h"
#include "files/figure_printer.h"
#include "files/file_callbacks.h"
#include "files/mat5_reader.h"
#include "files/netlist_export.h"
#include "files/print.h"
#include "files/safe_write.h"

namespace loop_files {

using namespace loop_window;
using loop_runtime::headless_services;
using loop_runtime::service_event;
using kind = service_event::kind;

namespace {

// A file for a command's file dialog, as the user would pick it.
file_choice chosen(const std::string& path) {
    std::filesystem::path p(path);
    return {false, p.filename().string(), p.parent_path().string(), 0};
}

// The design file's bytes, read as the open command reads them; nothing
// when it cannot be read (the open command then says why).
std::optional<std::string> design_bytes(const std::string& path) {
    try {
        return mat5::file_bytes(path);
    } catch (const design_file_error&) {
        return std::nullopt;
    }
}

long long nanoseconds(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// A file whose status last changed this long before we looked cannot change
// again without its status time moving on: the kernel sets that time on
// every write and rename, from a clock that ticks far faster than this, and
// no call sets it back.
constexpr long long settle_ns = 2'000'000'000LL;

} // namespace

std::optional<batch_runner::file_stamp> batch_runner::stamp_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return file_stamp{
        static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
        static_cast<long long>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

std::optional<std::string> print_command(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    int index = print_format_index(name);
    if (index == 1 || index == 2)
        return "print_Callback";
    std::string suffix = std::filesystem::path(name).extension().string();
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (suffix == ".pdf" || suffix == ".svg" || suffix == ".png")
        return "export_plot_Callback";
    return std::nullopt;
}

batch_runner::batch_runner(runs kept) : kept_(kept) {
    svc_.set_printer(rendering_printer());
    define_file_callbacks(program_);
    // Apply stays Apply; the run keeps what it came to for the report.
    program_.define("apply_Callback", [this](runtime& rt, handle h, pll_handles handles) {
        outcome_ = run_apply(rt, h, std::move(handles));
    });
}

batch_runner::snapshot batch_runner::take_snapshot() {
    return {rt_.save_state(), svc_, program_.parts()};
}

void batch_runner::restore(const snapshot& s) {
    rt_.restore_state(s.rt);
    svc_ = s.svc;
    program_.parts() = s.parts;
}

int batch_runner::begin(const std::string& design, std::ostream& err) {
    const bool fresh = !started_;
    if (fresh) {
        fig_ = program_.start();
        if (fig_ == 0)
            return cannot_run(err, "loop_designer batch: the program could not start");
        started_ = true;
        // Start-up's own messages are no part of the design's report.
        svc_.take_events();
        if (kept_ == runs::one)
            return design.empty() ? 0 : command_reading(design, "open_Callback", "open", err);
        start_state_ = take_snapshot();
    } else if (kept_ == runs::one) {
        throw std::logic_error("a batch runner for one run was run again");
    }
    if (design.empty()) {
        if (!fresh)
            restore(*start_state_);
        return 0;
    }
    // The same bytes under the same name open to the same program: the
    // opening is put back instead of done again. That state replaces all of
    // start-up's, so start-up's is put back only for another design (each
    // putting back copies the whole window unless it is the one put back
    // last). The stamp is taken before the bytes are read, so that a change
    // in between shows as a stamp that no longer matches.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::optional<file_stamp> stamp = stamp_of(design);
    const bool same_name = opened_ && opened_->path == design;
    if (same_name && opened_->settled && stamp && opened_->stamp == stamp) {
        restore(opened_->after);
        return 0;
    }
    const std::optional<std::string> bytes = design_bytes(design);
    const bool settled = stamp && stamp->changed_ns < nanoseconds(now) - settle_ns;
    if (same_name && bytes && opened_->bytes == *bytes) {
        opened_->stamp = stamp;
        opened_->settled = settled;
        restore(opened_->after);
        return 0;
    }
    if (!fresh)
        restore(*start_state_);
    if (int status = command_reading(design, "open_Callback", "open", err))
        return status;
    // A design that names a VCO table file opened what that file held then;
    // it is opened again each time. So is a file that changed while it was
    // read.
    const pll_handles& handles = rt_.guidata_view<pll_handles>(fig_);
    const std::string* table = parts_setting(handles.parts, "vco_table");
    if (bytes && (!table || table->empty()) && design_bytes(design) == bytes)
        opened_ = opened_design{design, *bytes, take_snapshot(), stamp, settled};
    return 0;
}

batch_outcome batch_runner::run(const batch_options& o, std::ostream& err,
                                const batch_hooks& hooks) {
    options_ = o;
    outcome_ = {};
    optimum_.reset();
    if (int status = begin(o.design, err))
        return {status, nullptr};
    if (!o.mask.empty())
        if (int status = command_reading(o.mask, "load_mask_data_Callback", "load_mask_data", err))
            return {status, nullptr};
    if (hooks.before_sets)
        hooks.before_sets(rt_, fig_);
    for (const auto& [name, text] : o.sets)
        if (int status = type_into(name, text, err))
            return {status, nullptr};
    if (!o.plot.empty()) {
        handle radio = control(o.plot + "_radio");
        const graphics_object& r = rt_.get(radio);
        rt_.set_value(radio, r.max);
        rt_.dispatch(r.callback, radio);
    } else {
        rt_.dispatch("apply_Callback", control("apply"));
    }
    if (!o.optimise.empty())
        optimise(o.optimise == "fo,fz");
    if (!o.print.empty()) {
        svc_.answer_file(chosen(o.print));
        std::string command = *print_command(o.print);
        rt_.dispatch(command, control("print"));
    }
    if (!o.netlist.empty())
        if (int status = write_built_netlist(o.netlist, err))
            return {status, nullptr};
    batch_outcome out = report(err);
    if (hooks.after_run)
        hooks.after_run(rt_, fig_, outcome_);
    return out;
}

handle batch_runner::control(const std::string& tag) const {
    return rt_.guidata_view<pll_handles>(fig_).control(tag);
}

int batch_runner::cannot_run(std::ostream& err, const std::string& message) {
    err << message << "\n";
    for (const service_event& e : svc_.events())
        if (e.what == kind::console || e.what == kind::message_box || e.what == kind::error_dialog)
            err << e.message << "\n";
    return batch_cannot_run;
}

// Runs a command that reads a file through its open dialog; a file it
// cannot read ends the run.
int batch_runner::command_reading(const std::string& path, const std::string& callback,
                                  const std::string& tag, std::ostream& err) {
    std::size_t before = svc_.events_of(kind::console).size();
    svc_.answer_file(chosen(path));
    rt_.dispatch(callback, control(tag));
    auto lines = svc_.events_of(kind::console);
    if (lines.size() == before)
        return 0;
    err << "loop_designer batch: cannot read " << path << "\n";
    for (std::size_t i = before; i < lines.size(); ++i)
        err << lines[i].message << "\n";
    return batch_cannot_run;
}

// The entry field a user could type into under this tag; 0 for any other
// name (result fields, buttons, unknown tags).
handle batch_runner::entry_field(const std::string& tag) const {
    const auto& tags = pll_handles::tag_names();
    if (std::find(tags.begin(), tags.end(), tag) == tags.end())
        return 0;
    const handle h = rt_.guidata_view<pll_handles>(fig_).control(tag);
    const graphics_object& o = rt_.get(h);
    return o.style == control_style::edit && o.enable == "on" && !o.callback.empty() ? h : 0;
}

// Types text into an entry field as a user would: the field's own callback
// checks it, and a text it refuses ends the run.
int batch_runner::type_into(const std::string& name, const std::string& text, std::ostream& err) {
    handle h = entry_field(name);
    const auto& parts_inputs = parts_setting_names();
    if (h == 0 && std::find(parts_inputs.begin(), parts_inputs.end(), name) != parts_inputs.end())
        return set_parts_input(name, text, err);
    if (h == 0) {
        err << "loop_designer batch: --set " << name
            << ": no entry field or parts input of that name\n";
        return batch_cannot_run;
    }
    std::size_t before = svc_.events().size();
    rt_.set_string(h, text);
    rt_.dispatch(rt_.get(h).callback, h);
    const auto& events = svc_.events();
    bool refused = false;
    for (std::size_t i = before; i < events.size(); ++i)
        if (events[i].what == kind::error_dialog || events[i].what == kind::console) {
            if (!refused)
                err << "loop_designer batch: --set " << name << "=" << text << ":\n";
            err << events[i].title << (events[i].title.empty() ? "" : ": ") << events[i].message
                << "\n";
            refused = true;
        }
    return refused ? batch_cannot_run : 0;
}

// The search around the design Apply ran, once its checks passed.
void batch_runner::optimise(bool fz) {
    if (!outcome_.nominal)
        return;
    const pll_handles handles = rt_.guidata<pll_handles>(fig_);
    if (std::optional<apply_inputs> in = read_apply_inputs(rt_, handles))
        optimum_ = run_optimum(*in, handles.parts, fz, optimum_threads());
}

// Sets a parts input as its field in the parts window takes it.
int batch_runner::set_parts_input(const std::string& name, const std::string& text,
                                  std::ostream& err) {
    pll_handles hs = rt_.guidata<pll_handles>(fig_);
    if (auto why = set_parts_setting(hs.parts, name, text)) {
        err << "loop_designer batch: --set " << name << "=" << text << ": " << *why << "\n";
        return batch_cannot_run;
    }
    store(rt_, fig_, hs);
    return 0;
}

// The built filter as Export Netlist writes it; a run without parts, or a
// file that cannot be written, cannot give what was asked for.
int batch_runner::write_built_netlist(const std::string& path, std::ostream& err) {
    const pll_handles handles = rt_.guidata<pll_handles>(fig_);
    const auto& r = outcome_.readouts;
    std::optional<std::string> why;
    if (!r.parts)
        why = "there are no parts: give kv and the detector's gain (icp or kd)";
    else if (!*r.parts)
        why = "the parts were refused: " + r.parts->error;
    else if (auto text =
                 built_filter_netlist(**r.parts, handles.parts, r.budget.plot_f1, r.budget.plot_f2))
        why = replace_file_safely(path, *text);
    else
        why = text.error;
    if (!why)
        return 0;
    err << "loop_designer batch: --netlist " << path << ": " << *why << "\n";
    return batch_cannot_run;
}

} // namespace loop_files
