// loop_designer batch --jsonl on any input: lines of any bytes and length,
// JSON or not, naming files of a sandbox that holds a design, a mask, a
// folder and a FIFO. Every line that is not blank gets exactly one report
// line, a JSON object with its status (1 with the reason for a line that
// cannot run), and the run goes on to the end. The whole input split at once
// (as several jobs split it) gives the same lines.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_sandbox.h"
#include "files/batch_jsonl.h"

namespace {

// A line whose paths leave the sandbox ("/" written as JSON escapes the
// sandbox's own rule cannot see) is left out of the run.
bool stays_in_sandbox(const std::string& line) {
    try {
        loop_files::batch_options o = loop_files::parse_jsonl_line(line);
        return o.design.find('/') == std::string::npos && o.mask.find('/') == std::string::npos;
    } catch (const std::invalid_argument&) {
        return true; // refused before any file is touched
    }
}

bool blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// With several jobs the whole input is split into lines at once; the lines
// must be those run_jsonl reads one by one and does not skip.
void check_split(const std::string& whole) {
    std::vector<std::string> read;
    std::istringstream in(whole);
    for (std::string line; std::getline(in, line);)
        if (!loop_files::jsonl_blank(line))
            read.push_back(line);
    const std::vector<std::string_view> split = loop_files::jsonl_lines(whole);
    if (split.size() != read.size())
        std::abort();
    for (std::size_t i = 0; i < split.size(); ++i)
        if (split[i] != read[i])
            std::abort();
}

} // namespace

// fontconfig keeps a few hundred bytes of its own for the life of the
// process, which the leak check at exit would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("VORTANSHAREDHOME", VORTAN_SHARED_HOME, 1);
    fuzz_cli::enter_sandbox(
        {{"design.mat", fuzz_cli::file_text(VORTAN_EXAMPLES "/noise_design.mat")},
         {"mask.dat", fuzz_cli::file_text(VORTAN_EXAMPLES "/noise_mask.dat")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_split(std::string(reinterpret_cast<const char*>(data), size));
    std::string input;
    std::size_t lines = 0;
    std::istringstream all(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(all, line);) {
        for (char& c : line)
            c = c == '/' ? '_' : c;
        if (!stays_in_sandbox(line))
            continue;
        lines += blank(line) ? 0 : 1;
        input += line + "\n";
    }
    std::istringstream in(input);
    std::ostringstream out;
    loop_files::run_jsonl(in, out);
    std::istringstream reports(out.str());
    std::size_t got = 0;
    for (std::string line; std::getline(reports, line); ++got) {
        nlohmann::json r = nlohmann::json::parse(line);
        int status = r.at("status");
        if (status < 0 || status > 2 || (status == 1 && !r.at("error").is_string()))
            std::abort();
    }
    if (got != lines)
        std::abort();
    return 0;
}
