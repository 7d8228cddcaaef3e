// The repair of EPS files printed under Wine, line case by line case.
#include "files/eps_repair.h"
#include "files_fixture.h"

namespace files_test {
namespace {

// Each row is a whole file run through the repair, so the expected text fixes what happens to the
// lines around the pair as well as to the pair itself.
TEST(eps_repair, mends_the_first_0_MR_pair_from_portraitMode_on) {
    struct row {
        const char* what;
        std::string in, out;
    };
    // A mended line is put together again from its words with one blank before each, which is
    // where the leading blank in the expected texts comes from; a line without a mended pair keeps
    // its bytes, tabs and blanks included. A 0 that leads its line is left alone, as in the second
    // row.
    const row rows[] = {
        {"the pair in the portraitMode line", "portraitMode 1 0 MR x\n", " portraitMode 1 MR x\n"},
        {"a pair at the start of the next line", "portraitMode\n0 MR\n", "portraitMode\n0 MR\n"},
        {"lines before portraitMode are copied", "%!PS\n0 MR a\nportraitMode 2 0 MR\n",
         "%!PS\n0 MR a\n portraitMode 2 MR\n"},
        {"the search goes on over lines", "portraitMode\na b\nc 0 MR d\ne 0 MR f\n",
         "portraitMode\na b\n c MR d\ne 0 MR f\n"},
        {"another portraitMode searches again", "portraitMode 0 MR\nx 0 MR\nportraitMode a 0 MR\n",
         " portraitMode MR\nx 0 MR\n portraitMode a MR\n"},
        {"a $ inside a word becomes a blank", "portraitMode a$b 0 MR\n", " portraitMode a b MR\n"},
        {"tabs and runs of blanks", "portraitMode\t1   0 MR  x\n", " portraitMode 1 MR x\n"},
        {"only a word exactly 0", "portraitMode 00 MR\n1 0 MR\n", "portraitMode 00 MR\n 1 MR\n"},
        {"the first MR after a 0", "portraitMode MR 0 MR\n", " portraitMode MR MR\n"},
        {"portraitMode must lead the line", " portraitMode 1 0 MR\n", " portraitMode 1 0 MR\n"},
        {"a last line without a line end", "a\nportraitMode 0 MR", "a\n portraitMode MR\n"},
        {"empty lines stay", "\n\nportraitMode\n\n", "\n\nportraitMode\n\n"},
        {"an empty file", "", ""},
    };
    std::filesystem::path d = make_shared_home("eps_repair");
    // The rows share out.eps. The empty file comes last, so it passes only if the text of the row
    // before is gone.
    for (const row& r : rows) {
        write_file(d / "in.eps", r.in);
        EXPECT_EQ(
            loop_files::fix_eps_file_for_wine((d / "in.eps").string(), (d / "out.eps").string()), 0)
            << r.what;
        EXPECT_EQ(read_file(d / "out.eps"), r.out) << r.what;
    }
}

// Status 1 stands for an input that does not open, 2 for an output that does not. The input has to
// be tried first, or the missing one would cost the earlier out.eps its contents.
TEST(eps_repair, reports_files_it_cannot_open) {
    std::filesystem::path d = make_shared_home("eps_repair_status");
    write_file(d / "in.eps", "portraitMode 0 MR\n");
    write_file(d / "out.eps", "kept");
    EXPECT_EQ(
        loop_files::fix_eps_file_for_wine((d / "missing.eps").string(), (d / "out.eps").string()),
        1);
    EXPECT_EQ(read_file(d / "out.eps"), "kept");
    EXPECT_EQ(
        loop_files::fix_eps_file_for_wine((d / "in.eps").string(), (d / "no" / "out.eps").string()),
        2);
}

} // namespace
} // namespace files_test
