/*
 * Turns lines of JSON into batch runs and their outcomes back into one-line JSON reports.
 * run_jsonl reads a line at a time, drops blank ones and hands the rest to jsonl_report, which
 * parses the options, runs them on the session and adds the status and the messages. One session
 * serves the whole stream, so the lines share a started program. A line the parser refuses becomes
 * a report of its own, and the lines after it still run.
 */
#include "files/batch_jsonl.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace loop_files {

namespace {

using json = nlohmann::ordered_json;

// The key must be present: at() throws a json exception for a missing one, which jsonl_report does
// not catch.
std::string text_member(const json& line, const char* key) {
    const json& v = line.at(key);
    if (!v.is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
    return v.get<std::string>();
}

// How bad a run's status is, for the status of the whole input.
int severity(int status) {
    // The status numbers do not rank by themselves: batch_cannot_run is 1 and batch_error_raised
    // is 2, yet the first is the worse.
    return status == batch_cannot_run ? 2 : status == batch_error_raised ? 1 : 0;
}

} // namespace

batch_options parse_jsonl_line(const std::string& line) {
    json j;
    try {
        j = json::parse(line);
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for a double is refused too.
        throw std::invalid_argument(std::string("not JSON: ") + e.what());
    }
    if (!j.is_object())
        throw std::invalid_argument("a line must be a JSON object");
    batch_options o;
    for (const auto& [key, value] : j.items()) {
        if (key == "design") {
            o.design = text_member(j, "design");
        } else if (key == "mask") {
            o.mask = text_member(j, "mask");
        } else if (key == "plot") {
            o.plot = text_member(j, "plot");
            const auto& kinds = batch_plot_kinds();
            // Checked here because the runner builds a control's tag from this text, as in "step"
            // giving "step_radio".
            if (std::find(kinds.begin(), kinds.end(), o.plot) == kinds.end())
                throw std::invalid_argument("\"plot\" must be pole_zero, transfer, step or noise");
        } else if (key == "optimise") {
            o.optimise = text_member(j, "optimise");
            const auto& kinds = batch_optimise_kinds();
            if (std::find(kinds.begin(), kinds.end(), o.optimise) == kinds.end())
                throw std::invalid_argument("\"optimise\" must be fo or fo,fz");
        } else if (key == "set") {
            if (!value.is_object())
                throw std::invalid_argument("\"set\" must be an object of NAME: TEXT");
            for (const auto& [name, text] : value.items()) {
                if (!text.is_string())
                    throw std::invalid_argument("\"set\": the text of " + name +
                                                " must be a JSON string");
                // Kept in the order of the line, since the runner types them in one after another.
                o.sets.emplace_back(name, text.get<std::string>());
            }
        } else {
            // Refused rather than ignored, so a misspelt key cannot quietly run a different
            // design.
            throw std::invalid_argument("unknown key \"" + key + "\"");
        }
    }
    // Catches "design": "" too, which the runner would take as the window as it starts.
    if (o.design.empty())
        throw std::invalid_argument("\"design\" is missing");
    return o;
}

std::string jsonl_report(batch_session& session, const std::string& line, int& status) {
    json report;
    status = batch_ok;
    std::ostringstream err;
    try {
        batch_outcome r = session.run(parse_jsonl_line(line), err);
        status = r.status;
        report = r.report.is_null() ? json::object() : std::move(r.report);
    } catch (const std::invalid_argument& e) {
        // Only a refused line comes here; session.run itself turns a std::exception into
        // batch_cannot_run.
        status = batch_cannot_run;
        report = json::object();
        err << "loop_designer batch: " << e.what() << "\n";
    }
    // Just the last newline goes; those between messages stay and are escaped by dump, so the
    // report remains one line.
    std::string said = err.str();
    if (!said.empty() && said.back() == '\n')
        said.pop_back();
    report["status"] = status;
    report["error"] = said.empty() ? json(nullptr) : json(said);
    // Invalid UTF-8 in a path or a message must not end the run.
    return report.dump(-1, ' ', false, json::error_handler_t::replace);
}

// "\r" counts as blank so that the empty lines of a CRLF input are skipped.
bool jsonl_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// The views point into input, whose text must outlive them.
std::vector<std::string_view> jsonl_lines(std::string_view input) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < input.size();) {
        // Without a final newline find gives npos and min the input's size: "a\n\nb" gives "a", an
        // empty line that is dropped, then "b" ending at 4.
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string_view line = input.substr(at, end - at);
        if (!jsonl_blank(line))
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// On a tie a is kept.
int worse_status(int a, int b) {
    return severity(b) > severity(a) ? b : a;
}

int run_jsonl(std::istream& in, std::ostream& out) {
    batch_session session;
    int worst = batch_ok;
    std::string line;
    while (std::getline(in, line)) {
        if (jsonl_blank(line))
            continue;
        int status = batch_ok;
        out << jsonl_report(session, line, status) << "\n";
        worst = worse_status(worst, status);
    }
    return worst;
}

} // namespace loop_files
