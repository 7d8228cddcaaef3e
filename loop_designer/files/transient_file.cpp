/*
 * Runs a lock simulation with an observer that turns each period, and on request each pump edge,
 * into a row of four numbers in a waveform file. The rows go to a scratch path supplied by
 * replace_file_through, and the outcome is handed back to it as an optional message, where an
 * empty one means success. An optional second observer sees the same run and can stop it.
 */
#include "files/transient_file.h"

#include "block_writer.h"
#include "files/safe_write.h"

namespace loop_files {

namespace lock = loop_engine::lock;

namespace {

class transient_writer : public lock::lock_observer {
  public:
    transient_writer(vortan::waveform::block_writer& out, bool edges, lock::lock_observer* forward)
        : out_(out), edges_(edges), forward_(forward) {}

    void period(const lock::period_row& r) override {
        // The order must match transient_names: time, frequency, voltage, phase error.
        const double row[4] = {r.t_end, r.f_avg, r.v_end, r.phase_error};
        out_.write_row(row);
        if (forward_)
            forward_->period(r);
    }
    // True if either side wants edges, so edge() can be called for the forward observer alone;
    // that is why edge() checks each side again before it passes a row on.
    bool edges() const override { return edges_ || (forward_ && forward_->edges()); }
    void edge(const lock::edge_row& r) override {
        if (edges_) {
            const double row[4] = {r.t, r.f, r.v, r.phase_error};
            out_.write_row(row);
        }
        if (forward_ && forward_->edges())
            forward_->edge(r);
    }
    bool keep_going(double fraction) override {
        return !forward_ || forward_->keep_going(fraction);
    }

  private:
    vortan::waveform::block_writer& out_;
    bool edges_;
    lock::lock_observer* forward_;
};

} // namespace

const std::vector<std::string>& transient_names() {
    static const std::vector<std::string> names{"TIME", "FOUT", "VTUNE", "PHERR"};
    return names;
}

transient_run simulate_to_transient(const loop_engine::parts::parts_result& parts,
                                    const loop_engine::parts::parts_inputs& inputs, double f_ref,
                                    const lock::lock_request& request, const std::string& path,
                                    bool edges, lock::lock_observer* forward) {
    transient_run run;
    const auto failure = replace_file_through(path, [&](const std::string& scratch) {
        try {
            vortan::waveform::block_writer out(scratch, transient_names());
            transient_writer observer(out, edges, forward);
            run.summary =
                lock::simulate_parts_lock(parts, inputs, f_ref, request, observer, run.error);
            if (!run.summary)
                return std::optional<std::string>(run.error);
            // A cancelled run still has a summary, which the caller keeps along with the error.
            if (run.summary->cancelled)
                return std::optional<std::string>("cancelled: the file was not written");
            // Reached only by a complete run.
            out.finish();
        } catch (const vortan::waveform::block_write_error& e) {
            return std::optional<std::string>(e.what());
        }
        return std::optional<std::string>();
    });
    // A refused simulation has already set run.error, and that text is kept without the path.
    if (failure && run.error.empty())
        run.error = path + ": " + *failure;
    return run;
}

} // namespace loop_files
