// Open, Save and Save As: the design file's fields, the restore rules, the
// ".mat" rule of Save and the failure paths.
#include <matio.h>

#include <set>

#include "files/design_file.h"
#include "files/varlist.h"
#include "files_fixture.h"
#include "runtime/plotting.h"

namespace files_test {
namespace {

using loop_files::design_values;
using loop_files::varlist_fields;
using loop_files::varlist_kind;

TEST(varlist, has_the_fields_of_a_design_in_order_and_kind) {
    const auto& f = varlist_fields();
    // This has to be an ASSERT: the rows below index the list by number, up to f[121], so a
    // shorter list must end the test here instead of reading past the end.
    ASSERT_EQ(f.size(), 122u);
    std::set<std::string> distinct;
    for (const auto& e : f)
        distinct.insert(e.name);
    // A set drops duplicates, so a name listed twice would leave fewer than 122 entries here even
    // though the list's own size is right.
    EXPECT_EQ(distinct.size(), 122u);
    struct row {
        std::size_t number;
        const char* name;
        varlist_kind kind;
    };
    using k = varlist_kind;
    // The numbers count from 1, so field 122 is f[121]. The rows are a sample of the list: a field
    // inserted, dropped or moved between two of them shifts the later ones and shows up as a wrong
    // name.
    const row rows[] = {
        {1, "fo_value", k::text},
        {3, "type2_radio", k::value},
        {5, "fz_over_fo_value_enable", k::on_off},
        {6, "pll_fz_over_fo_old", k::state},
        {14, "elliptical_radio", k::value},
        {18, "pll_plot_type", k::state},
        {22, "sripple_elliptical", k::state},
        {26, "sripple_value_enable", k::on_off},
        {31, "ch_pump_toggle", k::value},
        {36, "freq_offset_value_enable", k::on_off},
        {37, "sd_order_toggle", k::value},
        {45, "sd_toggle", k::value},
        {50, "sd_old_radio", k::state},
        {51, "par_pole1_value", k::text},
        {58, "par_Q2_value", k::text},
        {59, "par_pole1_value_enable", k::on_off},
        {74, "par_Q2_toggle", k::value},
        {82, "par_Q2_old_value", k::state},
        {83, "alter_k_value", k::text},
        {90, "alter_qp_value_enable", k::on_off},
        {94, "alter_qp_toggle", k::value},
        {95, "pole_zero_radio", k::value},
        {98, "noise_radio", k::value},
        {102, "alter_qp_old_value", k::state},
        {103, "pll_xmin_pole_zero", k::state},
        {110, "pll_ymax_transfer", k::state},
        {115, "pll_xmin_noise", k::state},
        {119, "xmin_value", k::text},
        {122, "ymax_value", k::text},
    };
    for (const row& r : rows) {
        EXPECT_EQ(f[r.number - 1].name, r.name) << "field " << r.number;
        EXPECT_EQ(f[r.number - 1].kind, r.kind) << "field " << r.number;
    }
}

TEST(utf, texts_convert_between_utf8_and_16_bit_characters) {
    struct row {
        std::string utf8;
        std::u16string utf16;
    };
    // The rows take one, two, three and four bytes per character. The last one lies beyond U+FFFF,
    // so its four bytes become two 16-bit units, a surrogate pair, and must come back as one
    // character.
    const row rows[] = {
        {"", u""},
        {"1e6", u"1e6"},
        {"\xc2\xb5s", u"\u00b5s"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9d\x84\x9e", u"\U0001d11e"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(loop_files::utf8_to_utf16(r.utf8), r.utf16) << r.utf8;
        EXPECT_EQ(loop_files::utf16_to_utf8(r.utf16), r.utf8) << r.utf8;
    }
    // Bytes that are not UTF-8, and a lone surrogate, become U+FFFD.
    EXPECT_EQ(loop_files::utf8_to_utf16("a\xff"
                                        "b"),
              u"a\ufffdb");
    // C0 80 is an overlong form of the zero character, which UTF-8 forbids. Both bytes are
    // replaced separately, hence two U+FFFD and not one, and no embedded zero comes out of it.
    EXPECT_EQ(loop_files::utf8_to_utf16("\xc0\x80"), u"\ufffd\ufffd");
    EXPECT_EQ(loop_files::utf16_to_utf8(std::u16string(1, char16_t(0xd800))), "\xef\xbf\xbd");
}

class design_files : public files_program {
  protected:
    // Gives every field of the design a value of its own, different for
    // each seed: empty texts, disabled fields, and state fields holding
    // numbers or texts among them.
    void fill_distinct(int seed) {
        // A working copy: texts, enable states and values go straight to the controls through rt,
        // while state fields are collected in hs and take effect with the store at the end.
        pll_handles hs = handles();
        int i = 0;
        for (const auto& e : varlist_fields()) {
            ++i;
            std::string tag = std::to_string(seed) + "_" + std::to_string(i);
            switch (e.kind) {
            case varlist_kind::text:
                // The empty case is tested first and falls on different fields for seeds 1 and 2.
                // Field 51 has 51 % 5 = 1, so seed 1 empties it and seed 2 gives it "[1e6 2_51]".
                // Multiples of 7 that are not emptied get characters outside ASCII, so that the
                // conversion to 16 bits and back is exercised too.
                rt.set_string(hs.control(e.name), i % 5 == seed ? ""
                                                  : i % 7 == 0  ? "\xc2\xb5" + tag + " \xe2\x89\xa4"
                                                                : "[1e6 " + tag + "]");
                break;
            case varlist_kind::on_off:
                // An on_off field is named after its control plus the seven characters "_enable":
                // "vco_value_enable" sets the enable state of "vco_value". A field of this kind
                // with another ending would address the wrong control.
                rt.set_enable(hs.control(e.name.substr(0, e.name.size() - 7)),
                              (i + seed) % 2 ? "on" : "off");
                break;
            case varlist_kind::value:
                // Seeds 1 and 2 differ in parity, so every toggle flips between them: field 3 gets
                // 0 with seed 1 and 1 with seed 2.
                rt.set_value(hs.control(e.name), (i + seed) % 2);
                break;
            case varlist_kind::state:
                // This field may hold a number or an empty text, so it is handled before the test
                // of its present type and changes type between the seeds. The other state fields
                // keep the type they hold now: a number in field 6 becomes 106 with seed 1 and 206
                // with seed 2.
                if (e.name == "sd_old_radio")
                    hs.set_field(e.name, seed == 1 ? field_value(3.0) : field_value(""));
                else if (std::holds_alternative<double>(hs.field(e.name)))
                    hs.set_field(e.name, double(seed * 100 + i));
                else
                    hs.set_field(e.name, i % 3 == seed ? "" : "s" + tag);
                break;
            }
        }
        // Without this the state fields set above would be lost, as hs is a copy.
        store(rt, fig, hs);
    }
    // Gathers the design from the window as it stands, so two calls around an action show whether
    // that action changed any field.
    design_values now() const { return loop_files::gather_varlist(rt, handles()); }
};

TEST_F(design_files, save_as_then_open_restores_every_field) {
    // Seeds 1 and 2 give different designs. The first is saved, the second overwrites the window
    // before Open, so a field that Open forgets keeps its seed 2 value and fails the comparison.
    fill_distinct(1);
    design_values saved = now();
    answer(dir / "b");
    menu("saveas");
    EXPECT_TRUE(console().empty()) << console().front();
    ASSERT_TRUE(std::filesystem::exists(dir / "b.mat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
    // The suffix goes to the file on disk and not into the remembered name: LastFile stays "b"
    // while the file is b.mat. After Open further down it is the name as picked, with ".mat".
    EXPECT_EQ(handles().LastFile, (dir / "b").string());
    // The file holds the values with their kinds: texts stay texts even when
    // they read as numbers.
    EXPECT_EQ(loop_files::read_varlist((dir / "b.mat").string(), loop_files::varlist_names()),
              saved);

    fill_distinct(2);
    // Guards the test itself: if both designs were equal, the comparison after Open would pass
    // even if Open did nothing.
    ASSERT_NE(now(), saved);
    answer(dir / "b.mat");
    menu("open");
    EXPECT_TRUE(console().empty()) << console().front();
    EXPECT_EQ(now(), saved);
    EXPECT_EQ(handles().LastFile, (dir / "b.mat").string());

    // The dialogs: Save As offered the empty remembered name, Open offered b.
    auto saves = svc.events_of(kind::save_file);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Save As");
    EXPECT_EQ(saves[0].details, (std::vector<std::string>{"*.mat", "", ""}));
    auto opens = svc.events_of(kind::open_file);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].title, "Open");
    EXPECT_EQ(opens[0].details, (std::vector<std::string>{"*.mat", "", (dir / "b").string()}));
}

TEST_F(design_files, a_design_saved_at_start_up_holds_the_start_values) {
    answer(dir / "start.mat");
    menu("saveas");
    design_values d =
        loop_files::read_varlist((dir / "start.mat").string(), loop_files::varlist_names());
    // A default-constructed pll_handles supplies the expected start values, so this test needs no
    // table of its own to be kept in step with them.
    const pll_handles fresh;
    for (const auto& f : d) {
        // Fields that live in controls have no counterpart in pll_handles and are skipped here; a
        // few of them are checked by name below.
        const auto& fields = pll_handles::field_names();
        if (std::find(fields.begin(), fields.end(), f.name) != fields.end()) {
            EXPECT_EQ(f.value, fresh.field(f.name)) << f.name;
        }
    }
    // Takes names from the varlist alone: the result of the search is dereferenced directly, which
    // holds because d was read with the full list of names.
    auto value_of = [&](const std::string& name) {
        return std::find_if(d.begin(), d.end(), [&](const auto& f) { return f.name == name; })
            ->value;
    };
    // State fields can start out as texts, even one that later holds an axis limit, so a reader
    // must not expect a number here.
    EXPECT_EQ(value_of("pll_xmin_noise"), field_value("Xmin?"));
    EXPECT_EQ(value_of("sd_old_radio"), field_value(""));
    EXPECT_EQ(value_of("order2_radio"), field_value(1.0));
    EXPECT_EQ(value_of("vco_value_enable"), field_value("off"));
}

TEST_F(design_files, texts_are_16_bit_characters_and_empty_texts_0x0) {
    // Five characters but six bytes in UTF-8, since the last one takes two. The stored dimensions
    // checked below are therefore 1x5, which tells a count of characters from a count of bytes.
    rt.set_string(h("fo_value"), "1e6 \xc2\xb5");
    rt.set_string(h("ref_freq_value"), "");
    answer(dir / "d.mat");
    menu("saveas");
    // Reads the file with matio directly instead of read_varlist, so that a mistake shared by the
    // writer and the reader of the design cannot hide.
    mat_t* m = Mat_Open((dir / "d.mat").string().c_str(), MAT_ACC_RDONLY);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Mat_GetVersion(m), MAT_FT_MAT5);
    matvar_t* v = Mat_VarRead(m, "varlist");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->compression, MAT_COMPRESSION_NONE);
    // The field pointers point into v and are not freed separately; Mat_VarFree(v) below releases
    // them, so they must not be used after it.
    matvar_t* fo = Mat_VarGetStructFieldByName(v, "fo_value", 0);
    ASSERT_NE(fo, nullptr);
    EXPECT_EQ(fo->class_type, MAT_C_CHAR);
    EXPECT_EQ(fo->data_size, 2);
    EXPECT_EQ(fo->dims[0], 1u);
    EXPECT_EQ(fo->dims[1], 5u);
    EXPECT_EQ(static_cast<const char16_t*>(fo->data)[4], u'\u00b5');
    // An empty text is stored as 0x0 and still has the character class, which is what lets it be
    // read back as a text and not as a number.
    matvar_t* ref = Mat_VarGetStructFieldByName(v, "ref_freq_value", 0);
    EXPECT_EQ(ref->class_type, MAT_C_CHAR);
    EXPECT_EQ(ref->dims[0], 0u);
    EXPECT_EQ(ref->dims[1], 0u);
    matvar_t* order = Mat_VarGetStructFieldByName(v, "pll_order", 0);
    EXPECT_EQ(order->class_type, MAT_C_DOUBLE);
    EXPECT_EQ(order->dims[0] * order->dims[1], 1u);
    EXPECT_EQ(*static_cast<const double*>(order->data), 2.0);
    Mat_VarFree(v);
    Mat_Close(m);
}

// A design of the start-up window with some fields changed.
design_values design_with(const design_values& base,
                          std::initializer_list<std::pair<std::string, field_value>> changes) {
    // Works on a copy, so base stays usable for further variants. The new value replaces the old
    // whatever its type, which lets callers put a number into a text field on purpose; a name that
    // is not in the design changes nothing.
    design_values d = base;
    for (const auto& [name, value] : changes)
        for (auto& f : d)
            if (f.name == name)
                f.value = value;
    return d;
}

TEST_F(design_files, open_whitens_enabled_fields_by_group_and_greys_none) {
    // Before Open: the sigma-delta field enabled and white.
    rt.set_enable(h("sd_value"), "on");
    rt.set_background_color(h("sd_value"), colours::white);
    // The changes touch several groups of inputs, one enabled field in each, while fields not
    // named here keep the state the window has now. The file is written without the menu, so the
    // window itself still differs from it when Open runs.
    design_values d = design_with(now(), {{"vco_value_enable", "on"},
                                          {"freq_offset_value_enable", "off"},
                                          {"sd_value_enable", "off"},
                                          {"par_zero2_value_enable", "on"},
                                          {"alter_fz_value_enable", "on"},
                                          {"pripple_value_enable", "on"}});
    loop_files::write_varlist((dir / "w.mat").string(), d);
    answer(dir / "w.mat");
    menu("open");
    ASSERT_TRUE(console().empty()) << console().front();
    // The offset field goes white with the VCO field, yet stays disabled.
    EXPECT_EQ(ctl("freq_offset_value").enable, "off");
    EXPECT_EQ(ctl("freq_offset_value").background_color, colours::white);
    EXPECT_EQ(ctl("vco_value").enable, "on");
    EXPECT_EQ(ctl("vco_value").background_color, colours::white);
    EXPECT_EQ(ctl("par_zero2_value").background_color, colours::white);
    EXPECT_EQ(ctl("alter_fz_value").background_color, colours::white);
    EXPECT_EQ(ctl("pripple_value").background_color, colours::white);
    // Fields saved "off" keep the colour they had: grey ones stay grey, and
    // a white one is not greyed.
    EXPECT_EQ(ctl("par_zero1_value").background_color, colours::disabled_grey);
    EXPECT_EQ(ctl("sripple_value").background_color, colours::disabled_grey);
    EXPECT_EQ(ctl("sd_value").enable, "off");
    EXPECT_EQ(ctl("sd_value").background_color, colours::white);
}

TEST_F(design_files, open_restores_values_as_saved_without_handlers_or_redraw) {
    // A plot and a result on show before Open.
    axes(rt, handles().axes1);
    // The handles are kept because a redraw would put new lines in place of these. Comparing both
    // the handles and the y data after Open shows that the plot was left alone.
    std::vector<handle> lines = plot(rt, {{{1, 2}, {3, 4}, ""}});
    rt.set_string(h("k_value"), "12.5");
    // Both loop types on: the radio handlers would never leave this, Open
    // restores it as saved.
    design_values d = design_with(now(), {{"type1_radio", 1.0},
                                          {"type2_radio", 1.0},
                                          {"pll_type", 2.0},
                                          {"pll_plot_type", "noise"},
                                          {"noise_radio", 1.0}});
    loop_files::write_varlist((dir / "r.mat").string(), d);
    answer(dir / "r.mat");
    menu("open");
    ASSERT_TRUE(console().empty()) << console().front();
    EXPECT_EQ(values({"type1_radio", "type2_radio"}), (std::vector<double>{1, 1}));
    // pole_zero_radio was not changed in the design and is still on from start-up. A handler for
    // noise_radio would have switched it off, so two ones show that the values were set directly.
    EXPECT_EQ(values({"pole_zero_radio", "noise_radio"}), (std::vector<double>{1, 1}));
    EXPECT_EQ(handles().pll_type, 2.0);
    // The plot type is restored as "noise" although the lines on show are still the old ones: Open
    // changes the remembered type without drawing it.
    EXPECT_EQ(handles().pll_plot_type, "noise");
    EXPECT_EQ(axes_lines(rt, handles().axes1), lines);
    EXPECT_EQ(rt.get(lines[0]).y_data, (std::vector<double>{3, 4}));
    EXPECT_EQ(text("k_value"), "12.5");
}

TEST_F(design_files, cancelled_dialogs_change_nothing) {
    pll_handles hs = handles();
    // Gives LastFile a value that is not empty, so that a cancelled dialog which cleared or
    // replaced it would be noticed by the comparison of the handles.
    hs.LastFile = (dir / "kept").string();
    store(rt, fig, hs);
    design_values before = now();
    menu("open"); // unscripted: the user closed the dialog
    // The folder is filled in but the name is empty. The name has to decide, or Open would go on
    // with the folder as its file.
    svc.answer_file({false, "", dir.string()});
    menu("open"); // an empty file name
    menu("saveas");
    EXPECT_EQ(handles(), hs);
    EXPECT_EQ(now(), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_TRUE(console().empty());
}

TEST_F(design_files, save_after_start_up_asks_for_save_as) {
    menu("save");
    // Compares the complete list of events, so this also shows that Save opened no file dialog of
    // its own before or after the error.
    EXPECT_EQ(svc.take_events(),
              (std::vector<service_event>{
                  {kind::error_dialog, "Error: you must use Save As first", "Error", {}}}));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(design_files, save_adds_mat_unless_the_name_holds_it_anywhere) {
    struct row {
        std::string last_file, written;
    };
    // The search is case-sensitive and not tied to the end of the name: "a.MAT" gets a second
    // suffix, while "a.mat.old" and "v.matrix" contain ".mat" and stay as they are. "m.ma" is one
    // character short and becomes "m.ma.mat".
    const row rows[] = {
        {"design", "design.mat"},   {"x.mat", "x.mat"},       {"a.MAT", "a.MAT.mat"},
        {"a.mat.old", "a.mat.old"}, {"v.matrix", "v.matrix"}, {"m.ma", "m.ma.mat"},
    };
    int n = 0;
    for (const row& r : rows) {
        // The folder's own name must not hold ".mat".
        std::filesystem::path sub = dir / ("case" + std::to_string(++n));
        // A folder for each case lets the count below prove that Save wrote exactly one file,
        // under the expected name and with no leftover beside it.
        std::filesystem::create_directories(sub);
        pll_handles hs = handles();
        hs.LastFile = (sub / r.last_file).string();
        store(rt, fig, hs);
        menu("save");
        EXPECT_TRUE(console().empty()) << r.last_file;
        EXPECT_TRUE(std::filesystem::exists(sub / r.written)) << r.last_file;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 1) << r.last_file;
        // Save leaves the remembered name without the suffix it added, so a second Save applies
        // the same rule to the same name and reaches the same file.
        EXPECT_EQ(handles().LastFile, (sub / r.last_file).string());
    }
    // A name of just the four characters ".mat" holds the suffix.
    std::filesystem::path cwd = std::filesystem::current_path();
    // LastFile can be just ".mat" only as a relative path, so the working directory is moved for
    // the time of the Save. It is put back before the checks, which use full paths.
    std::filesystem::current_path(dir);
    pll_handles hs = handles();
    hs.LastFile = ".mat";
    store(rt, fig, hs);
    menu("save");
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::exists(dir / ".mat"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".mat.mat"));
}

TEST_F(design_files, save_replaces_the_file_and_save_as_then_offers_the_name) {
    answer(dir / "b");
    menu("saveas");
    rt.set_string(h("fo_value"), "3e6");
    menu("save");
    // Reading a single name returns a list of one, hence the [0]. std::get throws if the field
    // came back as a number, which would fail the test as well.
    EXPECT_EQ(std::get<std::string>(
                  loop_files::read_varlist((dir / "b.mat").string(), {"fo_value"})[0].value),
              "3e6");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // No answer is scripted, so this opens nothing; it is run for the name the dialog offers,
    // which is still "b" after Save wrote b.mat.
    menu("open");
    EXPECT_EQ(svc.events_of(kind::open_file).back().details.back(), (dir / "b").string());
}

// Writes one variable of any kind with matio, for files Save never writes.
void write_variable(const std::filesystem::path& p, matvar_t* v) {
    mat_t* m = Mat_CreateVer(p.string().c_str(), nullptr, MAT_FT_MAT5);
    // A failed ASSERT leaves this helper and not the test that called it, and it compiles here
    // because the function returns void.
    ASSERT_NE(m, nullptr);
    Mat_VarWrite(m, v, MAT_COMPRESSION_NONE);
    // The helper takes over v and frees it, so callers pass a freshly created variable and must
    // not use or free it afterwards.
    Mat_VarFree(v);
    Mat_Close(m);
}

// A design as other MAT-file writers store it: texts of 8-bit characters,
// UTF-8 or plain bytes.
void write_8_bit_design(const std::filesystem::path& p, const design_values& d,
                        matio_types char_type) {
    // The pointers refer to the strings inside d, which outlives this function's use of them; the
    // names are not copied here.
    std::vector<const char*> names;
    for (const auto& f : d)
        names.push_back(f.name.c_str());
    size_t one[2] = {1, 1};
    matvar_t* s = Mat_VarCreateStruct("varlist", 2, one, names.data(), unsigned(names.size()));
    for (const auto& f : d) {
        matvar_t* v;
        if (const auto* text = std::get_if<std::string>(&f.value)) {
            // The width counts bytes: "1e6 \xc2\xb5s" is six characters but gives 1x7. An empty
            // text gives 0x0, the same shape that Save writes.
            size_t dims[2] = {text->empty() ? 0u : 1u, text->size()};
            v = Mat_VarCreate(f.name.c_str(), MAT_C_CHAR, char_type, 2, dims,
                              const_cast<char*>(text->data()), 0);
        } else {
            double x = std::get<double>(f.value);
            // With 0 as the last argument matio copies the data, so it does not matter that x goes
            // out of scope at the end of this branch.
            v = Mat_VarCreate(f.name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, one, &x, 0);
        }
        // The structure takes over v, so the fields are freed together with s in write_variable
        // and not here.
        Mat_VarSetStructFieldByName(s, f.name.c_str(), 0, v);
    }
    write_variable(p, s);
}

TEST_F(design_files, texts_of_8_bit_characters_open) {
    struct row {
        const char* file;
        matio_types char_type;
        const char* fo;
    };
    // UTF-8 with a character of two bytes, and plain bytes of ASCII.
    const row rows[] = {{"utf8.mat", MAT_T_UTF8, "1e6 \xc2\xb5s"},
                        {"bytes.mat", MAT_T_UINT8, "1e6"}};
    for (const row& r : rows) {
        // In the second pass the window still holds the design opened in the first. Setting
        // fo_value to "1e6" removes the two-byte character from it, which a file of plain ASCII
        // bytes needs.
        rt.set_string(h("fo_value"), r.fo);
        rt.set_string(h("ref_freq_value"), "10e6");
        design_values d = now();
        // Must come after d is taken: it replaces the contents of the window, so the final
        // comparison passes only if the values really came from the file.
        fill_distinct(2);
        write_8_bit_design(dir / r.file, d, r.char_type);
        answer(dir / r.file);
        menu("open");
        ASSERT_TRUE(console().empty()) << console().front();
        EXPECT_EQ(now(), d) << r.file;
    }
}

TEST_F(design_files, a_file_without_a_whole_design_is_reported_and_changes_nothing) {
    design_values good = now();
    double numbers[4] = {1, 2, 3, 4};
    size_t dims22[2] = {2, 2}, dims11[2] = {1, 1};
    struct row {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
        std::string message;
    };
    // Each row pairs a way to make an unusable file with a part of the message it must cause. The
    // cases go from no MAT-file at all, over a missing or misshapen varlist, to single fields that
    // are absent or of the wrong kind.
    const row rows[] = {
        {"text.mat", [](auto& p) { write_file(p, "fo = 1e6\n"); }, "as a MAT-file"},
        {"missing.mat", [](auto&) {}, "as a MAT-file"},
        {"other.mat",
         [&](auto& p) {
             write_variable(
                 p, Mat_VarCreate("other", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims11, numbers, 0));
         },
         "no variable varlist"},
        {"number.mat",
         [&](auto& p) {
             write_variable(
                 p, Mat_VarCreate("varlist", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims11, numbers, 0));
         },
         "not a 1x1 structure"},
        {"short.mat",
         [&](auto& p) {
             // Drops the last field, number 122, so the file is complete up to ymax_value. Open
             // must find the gap before it changes anything, although 121 good fields come first.
             design_values d(good.begin(), good.end() - 1);
             loop_files::write_varlist(p.string(), d);
         },
         "lacks the field ymax_value"},
        {"matrix.mat",
         [&](auto& p) {
             // The structure lacks nearly the whole design too, but the message expected is about
             // the 2x2 value of fo_value, the first field in order.
             const char* names[] = {"fo_value"};
             matvar_t* s = Mat_VarCreateStruct("varlist", 2, dims11, names, 1);
             Mat_VarSetStructFieldByName(
                 s, "fo_value", 0,
                 Mat_VarCreate("fo_value", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims22, numbers, 0));
             write_variable(p, s);
         },
         "fo_value of the design in"},
        {"kind.mat",
         [&](auto& p) {
             loop_files::write_varlist(p.string(), design_with(good, {{"fo_value", 1e6}}));
         },
         "fo_value holds a number"},
        {"state.mat",
         [&](auto& p) {
             // State fields are checked for their kind as well: pll_shape must be a text, so the
             // number 2 is refused.
             loop_files::write_varlist(p.string(), design_with(good, {{"pll_shape", 2.0}}));
         },
         "pll_shape holds a number"},
    };
    // Makes the window differ from the design in the files. With the start values still in place,
    // a design restored halfway would look the same as one left alone.
    fill_distinct(2);
    design_values before = now();
    pll_handles kept = handles();
    kept.LastFile = (dir / "kept.mat").string();
    store(rt, fig, kept);
    for (const row& r : rows) {
        r.make(dir / r.name);
        answer(dir / r.name);
        menu("open");
        std::vector<std::string> lines = console();
        ASSERT_EQ(lines.size(), 1u) << r.name;
        EXPECT_NE(lines[0].find(r.message), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find((dir / r.name).string()), std::string::npos) << lines[0];
        EXPECT_EQ(handles(), kept) << r.name;
        EXPECT_EQ(now(), before) << r.name;
        // Drops what this row recorded, so that events do not pile up from one row to the next.
        svc.take_events();
    }
}

TEST_F(design_files, a_failed_write_keeps_the_old_file_and_reports) {
    // Save As into a folder that does not exist: the name is remembered all
    // the same, and the failure is reported.
    answer(dir / "nowhere" / "n");
    menu("saveas");
    ASSERT_EQ(dialogs().size(), 1u);
    // Unlike the failures of Open, which are read from the console, a failed save is reported in a
    // dialog.
    EXPECT_NE(dialogs()[0].message.find("Cannot write the design file"), std::string::npos);
    EXPECT_EQ(dialogs()[0].title, "Error: Design Not Saved");
    EXPECT_EQ(handles().LastFile, (dir / "nowhere" / "n").string());
    // A name taken by a folder cannot be replaced; nothing is left behind.
    std::filesystem::create_directories(dir / "taken.mat" / "inside");
    svc.take_events();
    answer(dir / "taken.mat");
    menu("saveas");
    EXPECT_EQ(dialogs().size(), 1u);
    // The folder holds another one, so it is not empty and cannot be swapped for a file. Finding
    // "inside" again shows that the save did not clear the way by deleting.
    EXPECT_TRUE(std::filesystem::exists(dir / "taken.mat" / "inside"));
    // One entry, taken.mat itself, is left in dir. That rules out a partly written file and also
    // shows that the first attempt did not create the folder "nowhere".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(design_files, parts_inputs_round_trip_and_odd_ones_keep_their_defaults) {
    pll_handles hs = handles();
    // set_parts_setting returns something that tests true when it refuses a text, so ASSERT_FALSE
    // means the input was accepted.
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "kd", "0.5"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "kv", "2e7"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "r_series", "none"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "band_f1", "1e3"));
    ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "lock_tol", "1e-4"));
    store(rt, fig, hs);
    const loop_window::parts_settings saved = hs.parts;
    answer(dir / "p.mat");
    menu("saveas");
    ASSERT_TRUE(console().empty()) << console().front();
    hs = handles();
    // Resets the parts inputs to their defaults before Open, so that the saved ones can only come
    // back from the file.
    hs.parts = {};
    store(rt, fig, hs);
    answer(dir / "p.mat");
    menu("open");
    EXPECT_EQ(handles().parts, saved);
    EXPECT_TRUE(svc.events_of(service_event::kind::message_box).empty());

    // A design file without parts inputs (as older versions wrote) opens
    // with the defaults, whatever the window held before.
    loop_files::write_varlist((dir / "old.mat").string(), now());
    answer(dir / "old.mat");
    menu("open");
    EXPECT_EQ(handles().parts, loop_window::parts_settings{});
    EXPECT_TRUE(svc.events_of(service_event::kind::message_box).empty());

    // Inputs of another name, of the wrong kind or with a text the input
    // refuses keep their defaults and are named; the good ones and the
    // design are taken.
    rt.set_string(h("fo_value"), "3e6");
    design_values design = now();
    // Replaces the text after the design was taken, so finding "3e6" later proves that the design
    // was loaded in spite of the refused parts inputs.
    rt.set_string(h("fo_value"), "changed");
    loop_files::write_varlist((dir / "odd.mat").string(), design,
                              {{"icp", 5.0},
                               {"kv", "-3"},
                               {"wattage", "1"},
                               {"topology", "passive"},
                               {"c_series", "E24"}});
    answer(dir / "odd.mat");
    menu("open");
    ASSERT_TRUE(console().empty()) << console().front();
    EXPECT_EQ(text("fo_value"), "3e6");
    // Starts from the defaults and adds the two good inputs. icp and kv must therefore stay at
    // their defaults, and "wattage" must leave no trace.
    loop_window::parts_settings expected;
    ASSERT_FALSE(loop_window::set_parts_setting(expected, "topology", "passive"));
    ASSERT_FALSE(loop_window::set_parts_setting(expected, "c_series", "E24"));
    EXPECT_EQ(handles().parts, expected);
    auto boxes = svc.events_of(service_event::kind::message_box);
    // The three refusals share one message box, and the console stays empty: odd parts inputs are
    // a notice to the user and not a failure of Open.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Parts Inputs Not Used");
    for (const char* why :
         {"icp: a number where a text belongs", "kv: \"-3\" is not a positive number of Hz/V",
          "wattage: no parts input of that name"})
        EXPECT_NE(boxes[0].message.find(why), std::string::npos) << why << "\n" << boxes[0].message;
}

} // namespace
} // namespace files_test
