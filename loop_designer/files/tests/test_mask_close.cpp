// Load Mask Data with its reader ascii_read, and Close with its question.
#include <cmath>

#include "files/mask_data.h"
#include "files_fixture.h"
#include "window/result_plots.h"

namespace files_test {
namespace {

using loop_files::ascii_read;

// Takes the values row by row, as ascii_read stores them: 2, 2, {1e3, -80, 1e6, -120} has 1e3 and
// -80 in its first row. The caller must give rows times cols values, since nothing here checks the
// count.
matrix table(std::size_t rows, std::size_t cols, std::vector<double> values) {
    matrix m(rows, cols);
    m.data = std::move(values);
    return m;
}

// Tables equal element by element, NaN matching NaN.
bool same_table(const matrix& a, const matrix& b) {
    // The sizes are compared first because the data alone cannot tell 2x3 from 3x2, and because
    // the loop uses the length of a for both tables.
    if (a.rows != b.rows || a.cols != b.cols)
        return false;
    // NaN is unequal to itself, so it needs the second test; infinities of the same sign already
    // compare equal.
    for (std::size_t i = 0; i < a.data.size(); ++i)
        if (!(a.data[i] == b.data[i] || (std::isnan(a.data[i]) && std::isnan(b.data[i]))))
            return false;
    return true;
}

TEST(ascii_read, reads_rows_of_numbers_or_gives_the_empty_table) {
    const double inf = INFINITY, nan = NAN;
    struct row {
        const char* what;
        std::string text;
        matrix out;
    };
    // It is all or nothing: one bad word or one row of another length gives the empty table, not
    // the rows read up to there.
    const row rows[] = {
        {"two rows", "1e3 -80\n1e6 -120\n", table(2, 2, {1e3, -80, 1e6, -120})},
        {"rows of different lengths", "1 2 3\n4 5\n", matrix()},
        {"blank lines are skipped", "\n1e3 -80\n\n  \n1e6 -120",
         table(2, 2, {1e3, -80, 1e6, -120})},
        {"tabs and commas", "1e3,\t-80\n1e6 , -120\n", table(2, 2, {1e3, -80, 1e6, -120})},
        {"Windows line ends", "1e3 -80\r\n1e6 -120\r\n", table(2, 2, {1e3, -80, 1e6, -120})},
        {"signs, fractions, Inf and NaN", "+1.5 -.5e2 Inf -Inf NaN\n",
         table(1, 5, {1.5, -50, inf, -inf, nan})},
        {"a word that is no number", "1e3 -80\n1e6 abc\n", matrix()},
        {"no expressions", "1e3 -80\n2*1e3 -90\n", matrix()},
        {"a number run into a sign", "1e3-80\n", matrix()},
        {"an empty file", "", matrix()},
        {"three columns", "1 2 3\n4 5 6\n", table(2, 3, {1, 2, 3, 4, 5, 6})},
    };
    std::filesystem::path d = make_shared_home("ascii_read");
    for (const row& r : rows) {
        write_file(d / "mask.dat", r.text);
        matrix out = ascii_read((d / "mask.dat").string());
        EXPECT_TRUE(same_table(out, r.out)) << r.what << ": " << size_text(out);
    }
    // A file that does not open throws instead of giving the empty table. The menu depends on the
    // difference: it reports the first case and quietly drops the mask in the second.
    EXPECT_THROW(ascii_read((d / "missing.dat").string()), runtime_error);
}

class mask_and_close : public files_program {};

TEST_F(mask_and_close, load_mask_data_keeps_the_table_as_text_for_the_noise_plot) {
    // The fraction, the exponent and the Inf are there because the table is kept as text, and each
    // of them must survive being written and read again.
    write_file(dir / "mask.dat", "1e3 -80\n1e6 -120.25\n3.3e7 Inf\n");
    answer(dir / "mask.dat");
    menu("load_mask_data");
    EXPECT_TRUE(console().empty()) << console().front();
    EXPECT_EQ(handles().LastTemplateFile, (dir / "mask.dat").string());
    // The plot reads the text back to exactly the table the file holds.
    EXPECT_TRUE(same_table(mask_table(handles().template_data),
                           table(3, 2, {1e3, -80, 1e6, -120.25, 3.3e7, INFINITY})))
        << handles().template_data;
    auto opens = svc.events_of(kind::open_file);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].title, "Open");
    EXPECT_EQ(opens[0].details, (std::vector<std::string>{"*.dat", "", ""}));

    // Cancelled: the mask and its file stay, and the dialog offered the file.
    pll_handles kept = handles();
    // No answer is queued this time, so the dialog comes back cancelled.
    menu("load_mask_data");
    EXPECT_EQ(handles(), kept);
    EXPECT_EQ(svc.events_of(kind::open_file).back().details.back(), (dir / "mask.dat").string());

    // A file that is no table: the mask goes, without a word.
    write_file(dir / "bad.dat", "1 2 3\n4 5\n");
    answer(dir / "bad.dat");
    menu("load_mask_data");
    EXPECT_EQ(handles().template_data, "");
    // The file is remembered even though it gave no mask, so the name and the mask text do not
    // always belong together.
    EXPECT_EQ(handles().LastTemplateFile, (dir / "bad.dat").string());
    EXPECT_TRUE(dialogs().empty());

    // A file that cannot be opened is reported and changes nothing.
    kept = handles();
    answer(dir / "missing.dat");
    menu("load_mask_data");
    ASSERT_EQ(console().size(), 1u);
    EXPECT_NE(console()[0].find("missing.dat"), std::string::npos);
    // Both fields are as the previous step left them: the mask is still empty and the remembered
    // file is still bad.dat.
    EXPECT_EQ(handles(), kept);
}

TEST_F(mask_and_close, a_loaded_mask_is_drawn_over_the_next_noise_plot) {
    write_file(dir / "mask.dat", "1e3 -80\n1e6 -120\n");
    answer(dir / "mask.dat");
    menu("load_mask_data");
    set(noise_design);
    // The mask was loaded before this plot existed, so it can only have come from the handles kept
    // in the design window.
    apply();
    ASSERT_TRUE(dialogs().empty());
    // The mask is the last entry of lines(). Its first column becomes x and its second y, so the
    // rows 1e3 -80 and 1e6 -120 give x 1e3, 1e6 and y -80, -120.
    const graphics_object& mask = rt.get(lines().back());
    EXPECT_EQ(mask.x_data, (std::vector<double>{1e3, 1e6}));
    EXPECT_EQ(mask.y_data, (std::vector<double>{-80, -120}));
}

TEST_F(mask_and_close, close_asks_and_only_yes_closes_both_windows) {
    for (const char* answer : {"No", ""}) {
        // An answer is queued only for a text that is not empty; otherwise the question is left
        // without one, which must count as No.
        if (*answer)
            svc.answer_question(answer);
        menu("close");
        // take_events also empties the record, so each round is compared with its own single
        // question.
        EXPECT_EQ(svc.take_events(), (std::vector<service_event>{{kind::question,
                                                                  "Do you really want to close?",
                                                                  "Confirm Close",
                                                                  {"Yes", "No", "No"}}}))
            << answer;
        EXPECT_TRUE(rt.is_valid(fig));
        EXPECT_TRUE(rt.is_valid(handles().fighandle));
    }
    // The handle is copied before the close, as handles() cannot be asked once the design window
    // is gone.
    handle plot = handles().fighandle;
    svc.answer_question("Yes");
    menu("close");
    EXPECT_FALSE(rt.is_valid(plot));
    EXPECT_FALSE(rt.is_valid(fig));
    EXPECT_TRUE(rt.figures().empty());
    // The design window went without its close request.
    EXPECT_FALSE(svc.ended());
}

} // namespace
} // namespace files_test
