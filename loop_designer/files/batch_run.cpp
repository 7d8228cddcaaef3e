#include "files/batch_run.h"

#include "files/batch_runner.h"

namespace loop_files {

const std::vector<std::string>& batch_optimise_kinds() {
    static const std::vector<std::string> kinds{"fo", "fo,fz"};
    return kinds;
}

const std::vector<std::string>& batch_plot_kinds() {
    static const std::vector<std::string> kinds{"pole_zero", "transfer", "step", "noise"};
    return kinds;
}

bool batch_can_print(const std::string& path) {
    return print_command(path).has_value();
}

batch_outcome run_design(const batch_options& o, std::ostream& err) {
    return run_design(o, err, batch_hooks{});
}

namespace {

// A run that throws is a run that could not be made, with the reason said.
template <class Run> batch_outcome guarded(std::ostream& err, Run&& run) {
    try {
        return run();
    } catch (const std::exception& e) {
        err << "loop_designer batch: " << e.what() << "\n";
        return {batch_cannot_run, nullptr};
    }
}

} // namespace

batch_outcome run_design(const batch_options& o, std::ostream& err, const batch_hooks& hooks) {
    return guarded(err, [&] {
        return std::make_unique<batch_runner>(batch_runner::runs::one)->run(o, err, hooks);
    });
}

batch_session::batch_session() = default;
batch_session::~batch_session() = default;

batch_outcome batch_session::run(const batch_options& o, std::ostream& err,
                                 const batch_hooks& hooks) {
    return guarded(err, [&] {
        // A program that never started, or whose start-up was cut short, is
        // made anew.
        if (!runner_ || !runner_->started())
            runner_ = std::make_unique<batch_runner>();
        return runner_->run(o, err, hooks);
    });
}

} // namespace loop_files
