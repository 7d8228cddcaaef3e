// Designs run one after another on one kept program: each line's report is
// byte for byte the one it gives in a program of its own, whatever ran
// before it (other designs, other plots, parts, a mask, lines that failed),
// and a design file rewritten between runs is read again, however it was
// rewritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch_fixture.h"
#include "files/batch_jsonl.h"

namespace files_test {
namespace {

using json = nlohmann::ordered_json;

class batch_session_test : public batch_program {
  protected:
    // A line's report from a program that ran nothing before it.
    static std::string alone(const std::string& line) {
        loop_files::batch_session fresh;
        int status = 0;
        return loop_files::jsonl_report(fresh, line, status);
    }
};

TEST_F(batch_session_test, a_line_reports_the_same_after_any_other_lines) {
    write_file(dir / "mask.dat", "1e3 -80\n1e8 -150\n");
    set(noise_design);
    const std::string noise = save("noise.mat");
    set({{"pll_type", 2.0}, {"fz_over_fo_value", "0.25"}, {"fo_value", "3e5"}});
    const std::string other = save("other.mat");
    set({{"fo_value", "abc"}});
    const std::string refused = save("refused.mat");
    write_file(dir / "text.mat", "not a design");

    const std::vector<json> lines = {
        {{"design", noise}, {"plot", "noise"}, {"set", {{"fo_value", "2e6"}}}},
        {{"design", other}, {"plot", "step"}, {"set", {{"icp", "1e-3"}, {"kv", "30e6"}}}},
        {{"design", noise}, {"mask", (dir / "mask.dat").string()}},
        // Fails once the design is open: the field refuses the text.
        {{"design", noise}, {"set", {{"ch_pump_value", "abc"}}}},
        {{"design", refused}, {"plot", "transfer"}}, // an error dialog, status 2
        {{"design", (dir / "missing.mat").string()}},
        {{"design", (dir / "text.mat").string()}},
        {{"design", other}, {"plot", "pole_zero"}},
        {{"design", noise}, {"plot", "noise"}},
        {{"design", other}, {"set", {{"no_such_field", "1"}}}},
        {{"design", noise}, {"plot", "noise"}, {"set", {{"kd", "1"}, {"kv", "1e7"}}}},
    };
    std::vector<std::string> expected;
    for (const json& line : lines)
        expected.push_back(alone(line.dump()));
    // Every status is among them, so that each kind of run is followed by
    // the others.
    for (const char* status : {"\"status\":0", "\"status\":1", "\"status\":2"})
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const std::string& r) {
            return r.find(status) != r.npos;
        })) << status;

    // Forwards, backwards and each line after every other one.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < lines.size(); ++i)
        order.push_back(i);
    for (std::size_t i = lines.size(); i-- > 0;)
        order.push_back(i);
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = 0; j < lines.size(); ++j)
            if (i != j) {
                order.push_back(i);
                order.push_back(j);
            }
    loop_files::batch_session kept;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        int status = 0;
        EXPECT_EQ(loop_files::jsonl_report(kept, lines[i].dump(), status), expected[i])
            << "line " << i << " after line " << (k ? order[k - 1] : i);
    }
}

// A single run keeps no state for a next one; it reports what a kept
// program reports for the same line.
TEST_F(batch_session_test, a_single_run_reports_as_a_kept_program_does) {
    set(noise_design);
    const std::string noise = save("noise.mat");
    const std::vector<json> lines = {
        {{"design", noise}, {"plot", "noise"}, {"set", {{"fo_value", "2e6"}}}},
        {{"design", noise}, {"set", {{"icp", "1e-3"}, {"kv", "30e6"}}}},
        {{"design", noise}, {"set", {{"ch_pump_value", "abc"}}}},
        {{"design", (dir / "missing.mat").string()}},
    };
    loop_files::batch_session kept;
    for (const json& line : lines) {
        int status = 0;
        json expected = json::parse(loop_files::jsonl_report(kept, line.dump(), status));
        std::ostringstream err;
        const loop_files::batch_outcome single =
            loop_files::run_design(loop_files::parse_jsonl_line(line.dump()), err);
        EXPECT_EQ(single.status, status) << line;
        expected.erase("status");
        expected.erase("error");
        if (single.report.is_null())
            EXPECT_TRUE(expected.empty()) << line << " gave " << expected;
        else
            EXPECT_EQ(single.report, expected) << line;
    }
}

TEST_F(batch_session_test, a_design_file_rewritten_between_runs_is_read_again) {
    set(noise_design);
    const std::string design = save("design.mat");
    const std::string line = json{{"design", design}, {"plot", "noise"}}.dump();
    loop_files::batch_session kept;
    int status = 0;
    const std::string first = loop_files::jsonl_report(kept, line, status);
    ASSERT_EQ(status, loop_files::batch_ok) << first;

    set({{"fo_value", "4e5"}});
    save("design.mat");
    const std::string second = loop_files::jsonl_report(kept, line, status);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, alone(line));
    // Gone, then back as it first was.
    std::filesystem::rename(design, design + ".away");
    EXPECT_NE(loop_files::jsonl_report(kept, line, status).find("cannot read"), std::string::npos);
    EXPECT_EQ(status, loop_files::batch_cannot_run);
    set({{"fo_value", "1e6"}});
    save("design.mat");
    EXPECT_EQ(loop_files::jsonl_report(kept, line, status), first);
}

// A design file left alone for a while is vouched for by its status, not
// read again; a rewrite in place to the same size with its old modification
// time put back must still be seen.
TEST_F(batch_session_test, a_settled_design_rewritten_in_place_is_read_again) {
    set(noise_design);
    set({{"fo_value", "1e5"}});
    const std::string design = save("design.mat");
    const std::string line = json{{"design", design}, {"plot", "noise"}}.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    loop_files::batch_session kept;
    int status = 0;
    const std::string first = loop_files::jsonl_report(kept, line, status);
    ASSERT_EQ(status, loop_files::batch_ok) << first;
    // Opened again from the kept state, with nothing changed.
    ASSERT_EQ(loop_files::jsonl_report(kept, line, status), first);

    const auto size = std::filesystem::file_size(design);
    const auto modified = std::filesystem::last_write_time(design);
    const std::string old_bytes = read_file(design);
    set({{"fo_value", "4e5"}});
    save("design.mat.new");
    std::string new_bytes = read_file(design + ".new");
    ASSERT_EQ(new_bytes.size(), size) << "the rewrite must keep the size";
    ASSERT_NE(new_bytes, old_bytes);
    {
        std::ofstream out(design, std::ios::binary | std::ios::in | std::ios::out);
        out.write(new_bytes.data(), static_cast<std::streamsize>(new_bytes.size()));
    }
    std::filesystem::last_write_time(design, modified);
    const std::string second = loop_files::jsonl_report(kept, line, status);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, alone(line));
}

} // namespace
} // namespace files_test
