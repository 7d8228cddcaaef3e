/*
 * Turns the words of a batch command into either one design run or a stream of JSON-line runs, and
 * gives back the exit status. The words are parsed and checked before anything runs, so a bad
 * option costs no design work. A single run gathers its choices in batch_options and hands them to
 * run_design, while the line mode takes its runs from the input stream and needs only the number
 * of jobs. Reports go to out and usage errors to err, which keeps the output readable as JSON.
 */
#include "files/batch.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <thread>

#include "files/batch_jobs.h"
#include "files/batch_jsonl.h"

namespace loop_files {

namespace {

// NAME=TEXT, split at the first '='; false without one or without a name.
bool split_setting(const std::string& word, std::pair<std::string, std::string>& out) {
    // Later '=' signs belong to the text: "a=b=c" sets a to "b=c". "a=" is accepted and gives an
    // empty text, while "=b" is refused.
    std::size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    out = {word.substr(0, eq), word.substr(eq + 1)};
    return true;
}

int run_single(const batch_options& o, std::ostream& out, std::ostream& err) {
    if (!o.print.empty() && !batch_can_print(o.print)) {
        err << "loop_designer batch: --print " << o.print
            << ": the name must end in .eps, .epsc, .pdf, .svg or .png\n";
        return batch_cannot_run;
    }
    // A null report prints nothing, but its status is still returned. The dump stays on one line,
    // and the replace handler swaps invalid UTF-8, as a path may hold, for a replacement character
    // where the default would throw.
    batch_outcome r = run_design(o, err);
    if (!r.report.is_null())
        out << r.report.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << "\n";
    return r.status;
}

} // namespace

int batch_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
    CLI::App app{"Runs a design without a display and writes its results as JSON",
                 "loop_designer batch"};
    batch_options o;
    std::vector<std::string> sets;
    bool jsonl = false;
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of one job.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    // Not marked as required, because --jsonl runs without it; the check follows the parse.
    auto* design = app.add_option("design", o.design, "The design file (.mat)");
    app.add_option("--plot", o.plot, "The plot kind to draw")
        ->check(CLI::IsMember(batch_plot_kinds()));
    app.add_option("--optimise", o.optimise,
                   "fo or fo,fz: search the bandwidth (and fz/fo) of least jitter")
        ->check(CLI::IsMember(batch_optimise_kinds()));
    app.add_option("--mask", o.mask, "A mask file for the phase-noise plot");
    app.add_option("--print", o.print, "Where to print the plot (.eps, .epsc, .pdf, .svg, .png)");
    app.add_option("--netlist", o.netlist,
                   "Where to write the built loop filter as an ngspice netlist");
    // An option bound to a vector would otherwise go on taking words, so "--set a=1 x.mat" would
    // swallow the design file. Several settings need --set repeated.
    app.add_option("--set", sets, "NAME=TEXT: type TEXT into the entry field NAME before Apply")
        ->allow_extra_args(false);
    app.add_option("--transient", o.transient,
                   "With --set step_hz: save the lock simulation's transient as a waveform file "
                   "(TIME, FOUT, VTUNE, PHERR)");
    std::string trace;
    app.add_option("--trace", trace, "edges: a row per pump edge too in the --transient file")
        ->check(CLI::IsMember({"edges"}));
    auto* lines =
        app.add_flag("--jsonl", jsonl,
                     "Read one run a line from standard input as JSON ({\"design\": PATH, "
                     "\"set\": {NAME: TEXT}, \"plot\": KIND, \"mask\": PATH, \"optimise\": "
                     "\"fo\"}) and write one "
                     "report a line");
    lines->excludes(design);
    // needs() makes --jobs without --jsonl an error instead of silently ignoring it.
    app.add_option("--jobs", jobs,
                   "With --jsonl: how many processes run the lines (default: every core); "
                   "the reports stay in input order")
        ->check(CLI::Range(1u, 1024u))
        ->needs(lines);
    try {
        // CLI11 takes the words last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        // Thrown inside the try so that these checks end in the same message and help text as the
        // parser's own errors.
        if (!jsonl && o.design.empty())
            throw CLI::RequiredError("design");
        o.trace_edges = trace == "edges";
        // excludes() above covers only the design, so every other single-run option is refused
        // here. --jobs is the one that may accompany --jsonl.
        if (jsonl &&
            (!o.plot.empty() || !o.mask.empty() || !o.print.empty() || !o.optimise.empty() ||
             !sets.empty() || !o.transient.empty() || o.trace_edges || !o.netlist.empty()))
            throw CLI::ValidationError("--jsonl", "takes its runs from standard input alone");
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a ParseError, so its handler must come first. Otherwise asking for
        // help would go to err with a failing status.
        out << app.help();
        return batch_ok;
    } catch (const CLI::ParseError& e) {
        err << "loop_designer batch: " << e.what() << "\n" << app.help();
        return batch_cannot_run;
    } catch (const std::exception& e) {
        // Whatever else the words make the parser throw is an option that
        // cannot be used, not a crash.
        err << "loop_designer batch: " << e.what() << "\n";
        return batch_cannot_run;
    }
    // Settings keep their order on the command line, repeats included, and one malformed word
    // stops the command before the design is run.
    for (const std::string& word : sets) {
        std::pair<std::string, std::string> setting;
        if (!split_setting(word, setting)) {
            err << "loop_designer batch: --set " << word << ": give NAME=TEXT\n";
            return batch_cannot_run;
        }
        o.sets.push_back(std::move(setting));
    }
    return jsonl ? run_jsonl_jobs(in, out, jobs) : run_single(o, out, err);
}

} // namespace loop_files
