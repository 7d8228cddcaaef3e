// Export Parts: the parts list as CSV, written through a temporary file so
// that a write that fails part-way keeps the earlier file.
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/file_callbacks.h"
#include "files/safe_write.h"
#include "window/tests/parts_fixture.h"

namespace files_test {
namespace {

using loop_files::replace_file_safely;
using loop_runtime::file_choice;

// The Parts window with the program's file commands, Export Parts among them.
class parts_export : public window_test::parts_window {
  protected:
    void SetUp() override {
        parts_window::SetUp();
        loop_files::define_file_callbacks(program);
    }
};

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of a folder other than the one named.
std::vector<std::string> others_in(const fs::path& folder, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != name)
            out.push_back(e.path().filename().string());
    return out;
}

TEST_F(parts_export, ExportPartsWritesCsvAndAFailedWriteKeepsTheEarlierFile) {
    design_with_parts();
    const fs::path folder = home / "export";
    fs::create_directories(folder);
    file_choice where;
    where.cancelled = false;
    where.folder = folder.string();
    where.file = "parts.csv";
    svc.answer_file(where);
    rt.dispatch("export_parts_Callback", in_parts("export_parts"));
    const std::string csv = read_file(folder / "parts.csv");
    EXPECT_EQ(csv, panel().csv_text());
    std::istringstream rows(csv);
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "reference,exact,rounded,unit,series");
    std::getline(rows, line);
    const auto& c1 = panel().result()->parts[0];
    double exact = 0, rounded = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "C1,%lf,%lf,F,E12", &exact, &rounded), 2) << line;
    EXPECT_EQ(exact, c1.exact); // read back bit for bit
    EXPECT_EQ(rounded, c1.rounded);

    // A write cut short by the file size limit: the earlier file stays and
    // no temporary is left. The limit is set in a child process.
    const std::string big(1 << 16, 'x');
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(replace_file_safely((folder / "parts.csv").string(), big) ? 3 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3); // the write failed
    EXPECT_EQ(read_file(folder / "parts.csv"), csv);
    EXPECT_TRUE(others_in(folder, "parts.csv").empty());

    // A folder where the file should go: the user is told, nothing changes.
    fs::create_directories(folder / "taken");
    where.file = "taken";
    svc.answer_file(where);
    svc.take_events();
    rt.dispatch("export_parts_Callback", in_parts("export_parts"));
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Export Parts");
    EXPECT_EQ(
        dialogs()[0].message.rfind("Could not write " + (folder / "taken").string() + ": ", 0), 0u)
        << dialogs()[0].message;
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
    EXPECT_EQ(others_in(folder, "parts.csv"), std::vector<std::string>{"taken"});
}

} // namespace
} // namespace files_test
