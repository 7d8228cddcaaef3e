// Damaged design files and failed writes.
//
// Open and batch runs take any bytes: each damaged file below crashed or
// stalled the program when matio read design files (a few bytes changed in a
// good file, the damage of a bad disk or a mangled attachment). Each must now
// end with the one message given, the window exactly as it was.
//
// Save, Print and Export that fail part-way (the file-size limit, a full file
// system, a read-only folder, a folder in the target's place) leave the
// earlier file as it was and no scratch file, and say which file and why in
// a dialog; the design stays in the window.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>

#include "files/batch.h"
#include "files/design_file.h"
#include "files/figure_printer.h"
#include "files/varlist.h"
#include "files_fixture.h"

namespace files_test {
namespace {

namespace fs = std::filesystem;
using loop_files::design_values;

// A good file with bytes changed: (offset, new byte).
struct damaged_file {
    const char* seed;
    std::vector<std::pair<std::size_t, unsigned char>> changes;
    std::size_t keep = 0; // cut the file to this many bytes when not 0
    const char* message;  // with FILE for the file's path
};

// The seeds are the fuzz target's: the example design, and Octave's -v6,
// -mat7-binary and -v7 re-saves of it.
const damaged_file damaged_files[] = {
    // matio: segmentation fault in Mat_VarGetStructFieldByName (field data
    // missing after a bad zlib stream).
    {"octave_mat7_binary.mat",
     {{754, 11}},
     0,
     "Cannot read FILE as a MAT-file: the compressed variable at byte 128 is not a valid zlib "
     "stream"},
    {"octave_v7.mat",
     {{134, 209}, {739, 108}, {1076, 29}, {1086, 69}},
     0,
     "Cannot read FILE as a MAT-file: the tag of a variable at byte 128 states 13697991 bytes "
     "where 967 bytes remain"},
    {"octave_v6.mat",
     {{2558, 158}, {11897, 151}, {13395, 250}, {15535, 50}},
     0,
     "The field par_pole4_value_enable of the design in FILE is damaged: the array name at byte "
     "11896 is not text"},
    {"octave_v6.mat",
     {{1615, 131}, {2805, 76}, {7080, 6}, {9219, 139}},
     0,
     "The field ripple_cheby1 of the design in FILE is damaged: an array has the negative "
     "dimension -1962934271"},
    {"octave_v6.mat",
     {{198, 211}, {12917, 37}},
     0,
     "The variable varlist in FILE is damaged: the tag of the field names at byte 192 states "
     "13835904 bytes where 15576 bytes remain"},
    {"example_noise_design.mat",
     {{5318, 112}},
     0,
     "The field sripple_value_enable of the design in FILE is damaged: a 1x7340035 character "
     "array with 6 bytes of characters"},
    {"example_noise_design.mat",
     {{2572, 210}, {6366, 113}, {6458, 227}, {8811, 239}},
     0,
     "The variable varlist in FILE is damaged: the small tag of the field alter_fp_value at byte "
     "8808 states 61184 bytes of data"},
    {"example_noise_design.mat",
     {{10074, 152}},
     0,
     "The field pll_xmax_pole_zero of the design in FILE is damaged: a 9961473x5 character array "
     "with 10 bytes of characters"},
    // matio: three gigabytes asked for the variable's name, a minute and
    // more of allocating before the refusal.
    {"octave_v6.mat",
     {{175, 181}, {8681, 219}},
     0,
     "Cannot read FILE as a MAT-file: the tag of the array name at byte 168 states 3036676103 "
     "bytes where 15600 bytes remain"},
    // A download cut short, and a structure of two thousand million designs.
    {"example_noise_design.mat",
     {},
     6000,
     "Cannot read FILE as a MAT-file: the tag of a variable at byte 128 states 11272 bytes where "
     "5864 bytes remain"},
    {"example_noise_design.mat",
     {{164, 0xff}, {165, 0xff}, {166, 0xff}, {167, 0x7f}},
     0,
     "The variable varlist in FILE is not a 1x1 structure, so it holds no design"},
};

std::string with_path(std::string message, const std::string& path) {
    return message.replace(message.find("FILE"), 4, path);
}

class damaged_designs : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        ::setenv("VORTANSHAREDHOME", home.c_str(), 1);
    }
    design_values now() const { return loop_files::gather_varlist(rt, handles()); }
    fs::path make(const damaged_file& d, int number) {
        std::string bytes = read_file(fs::path(DESIGN_SEEDS) / d.seed);
        for (const auto& [at, byte] : d.changes)
            bytes.at(at) = static_cast<char>(byte);
        if (d.keep)
            bytes.resize(d.keep);
        fs::path p = dir / ("damaged" + std::to_string(number) + ".mat");
        write_file(p, bytes);
        return p;
    }
    // Opens path from the menu and checks that the only outcome is message
    // on the runtime's report, the window and its state as they were.
    void open_refused(const fs::path& path, const std::string& message) {
        design_values before = now();
        pll_handles kept = handles();
        svc.take_events();
        answer(path);
        auto start = std::chrono::steady_clock::now();
        menu("open");
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0) << path;
        std::vector<std::string> lines = console();
        ASSERT_EQ(lines.size(), 1u) << path;
        EXPECT_EQ(lines[0], message);
        EXPECT_TRUE(dialogs().empty());
        EXPECT_EQ(handles(), kept) << path;
        EXPECT_EQ(now(), before) << path;
    }
};

TEST_F(damaged_designs, open_and_batch_refuse_each_with_its_message_and_change_nothing) {
    rt.set_string(h("fo_value"), "2e6");
    int n = 0;
    for (const damaged_file& d : damaged_files) {
        fs::path p = make(d, ++n);
        std::string message = with_path(d.message, p.string());
        SCOPED_TRACE(message);
        open_refused(p, message);

        std::ostringstream out, err;
        std::istringstream no_input;
        int status = loop_files::batch_main({p.string()}, no_input, out, err);
        EXPECT_EQ(status, loop_files::batch_cannot_run);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(),
                  "loop_designer batch: cannot read " + p.string() + "\n" + message + "\n");
    }
}

TEST_F(damaged_designs, a_folder_or_a_fifo_is_refused_at_once) {
    fs::create_directories(dir / "folder.mat");
    ASSERT_EQ(::mkfifo((dir / "fifo.mat").c_str(), 0600), 0);
    open_refused(dir / "folder.mat",
                 "Cannot read " + (dir / "folder.mat").string() + " as a MAT-file: it is a folder");
    // Nothing writes to the FIFO: reading it would wait for ever.
    open_refused(dir / "fifo.mat", "Cannot read " + (dir / "fifo.mat").string() +
                                       " as a MAT-file: it is not a regular file (a FIFO, a "
                                       "device or a socket)");
}

TEST_F(damaged_designs, a_mask_that_is_a_folder_or_a_fifo_is_refused_at_once) {
    fs::create_directories(dir / "folder.dat");
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    for (const char* name : {"folder.dat", "fifo.dat"}) {
        pll_handles kept = handles();
        svc.take_events();
        answer(dir / name);
        menu("load_mask_data");
        ASSERT_EQ(console().size(), 1u) << name;
        EXPECT_EQ(console()[0],
                  "Cannot open the mask file " + (dir / name).string() +
                      (std::string(name) == "folder.dat"
                           ? ": it is a folder"
                           : ": it is not a regular file (a FIFO, a device or a socket)"));
        EXPECT_EQ(handles(), kept);
    }
}

// The batch command line: words of any length and bytes, and files that are
// folders or FIFOs, end with a clear message and status 1, never a wait.
TEST_F(damaged_designs, batch_command_lines_of_any_bytes_end_with_a_message) {
    fs::path design = fs::path(DESIGN_SEEDS) / "example_noise_design.mat";
    fs::create_directories(dir / "folder.mat");
    fs::create_directories(dir / "folder.eps");
    ASSERT_EQ(::mkfifo((dir / "fifo.mat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    const std::string long_word(1 << 20, 'x');
    struct row {
        std::vector<std::string> args;
        int status;
        std::string message; // in standard error, or in the report's dialogs
    };
    const row rows[] = {
        {{(dir / "fifo.mat").string()}, 1, "it is not a regular file (a FIFO"},
        {{(dir / "folder.mat").string()}, 1, "it is a folder"},
        {{design.string(), "--mask", (dir / "fifo.dat").string()}, 1, "fifo.dat: it is not a"},
        {{design.string(), "--print", (dir / "folder.eps").string()}, 2, "Is a directory"},
        {{long_word + ".mat"}, 1, "as a MAT-file: File name too long"},
        {{std::string("a\0b.mat", 7)}, 1, "cannot read a"},
        {{"\xff\xfe.mat"}, 1, "No such file or directory"},
        {{design.string(), "--plot", std::string("noise\0x", 7)}, 1, "--plot"},
        {{design.string(), "--plot", "\xffnoise"}, 1, "--plot"},
        {{design.string(), "--print", long_word}, 1, "must end in"},
        {{"--mask"}, 1, "--mask"},
    };
    for (const row& r : rows) {
        std::ostringstream out, err;
        std::istringstream no_input;
        int status = loop_files::batch_main(r.args, no_input, out, err);
        SCOPED_TRACE(r.args.back().substr(0, 40) + ": " + err.str().substr(0, 300));
        EXPECT_EQ(status, r.status);
        EXPECT_NE((err.str() + out.str()).find(r.message), std::string::npos);
        if (r.status == 1) {
            EXPECT_EQ(out.str(), "");
        }
    }
}

TEST_F(damaged_designs, compressed_and_octave_written_designs_open) {
    for (const char* seed :
         {"example_noise_design.mat", "octave_v6.mat", "octave_mat7_binary.mat", "octave_v7.mat"}) {
        svc.take_events();
        answer(fs::path(DESIGN_SEEDS) / seed);
        menu("open");
        EXPECT_TRUE(console().empty()) << seed << ": " << console().front();
        EXPECT_EQ(handles().LastFile, (fs::path(DESIGN_SEEDS) / seed).string());
    }
    EXPECT_EQ(text("fo_value"), "1e6");
}

// ---- Failed writes ------------------------------------------------------

// What a child process saw: its dialogs, one "title|message" a line, or why
// it could not run the case.
std::string run_in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The child never returns into the test runner.
        std::string r;
        try {
            r = body();
        } catch (const std::exception& e) {
            r = std::string("exception: ") + e.what();
        }
        ssize_t ignored = ::write(fds[1], r.data(), r.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string r;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        r.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return r + "killed by signal " + std::to_string(WTERMSIG(status));
    return r;
}

// The entries of a folder, by name.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

class failed_writes : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        svc.set_printer(loop_files::rendering_printer());
        set(noise_design);
        apply();
        svc.take_events();
    }
    design_values now() const { return loop_files::gather_varlist(rt, handles()); }

    // The three commands that write, each to a named file.
    struct command {
        const char* name;
        const char* file;  // the earlier file, in the folder
        const char* title; // of the dialog a failed write raises
    };
    static constexpr command commands[] = {
        {"save", "design.mat", "Error: Design Not Saved"},
        {"print", "plot.epsc", "Error: Plot Not Saved"},
        {"export_plot", "plot.png", "Error: Plot Not Exported"},
    };
    void run(const command& c, const fs::path& target) {
        answer(target);
        if (std::string(c.name) == "save") {
            menu("saveas");
        } else if (std::string(c.name) == "export_plot") {
            // Export Plot is a menu item without a handles field of its own.
            for (handle m : rt.tagged_objects(fig))
                if (rt.get(m).tag == "export_plot")
                    rt.dispatch(rt.get(m).callback, m);
        } else {
            menu(c.name);
        }
    }
    std::string dialog_lines() const {
        std::string r;
        for (const dialog& d : dialogs())
            r += d.title + "|" + d.message + "\n";
        for (const std::string& line : console())
            r += "console|" + line + "\n";
        return r;
    }
    // Runs c against target in a child after prepare; then checks that the
    // folder holds what it held, the earlier file unchanged, and that one
    // dialog named the file and the cause.
    void expect_kept(const command& c, const fs::path& folder, const fs::path& target,
                     const std::function<void()>& prepare, const std::string& cause) {
        SCOPED_TRACE(std::string(c.name) + " to " + target.string());
        std::set<std::string> before = entries(folder);
        std::string earlier =
            fs::is_regular_file(target) ? read_file(target) : std::string("(a folder)");
        design_values design = now();
        std::string seen = run_in_child([&] {
            prepare();
            svc.take_events();
            run(c, target);
            return dialog_lines();
        });
        EXPECT_EQ(entries(folder), before);
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(read_file(target), earlier);
        }
        expect_dialog(seen, c, target, cause);
        // The child's window was the parent's: the design is still here to
        // be saved elsewhere.
        EXPECT_EQ(now(), design);
    }
    // One dialog of the command's title naming the file and the cause. The
    // plot renderer passes on cairo's own words when cairo met the failed
    // write first.
    static void expect_dialog(const std::string& seen, const command& c, const fs::path& target,
                              const std::string& cause) {
        std::string expected = std::string(c.title) + "|" + message_for(c, target, cause) + "\n";
        if (std::string(c.name) != "save" && seen != expected)
            expected = std::string(c.title) + "|" +
                       message_for(c, target, "error while writing to output stream") + "\n";
        EXPECT_EQ(seen, expected);
    }
    static std::string message_for(const command& c, const fs::path& target,
                                   const std::string& cause) {
        if (std::string(c.name) == "save")
            return "Cannot write the design file " + target.string() + ": " + cause;
        return "Cannot write the figure to \"" + target.string() + "\": " + cause;
    }
    // Writes the earlier file: a whole design, or a picture, made by the
    // command itself.
    void write_earlier(const command& c, const fs::path& target) {
        svc.take_events();
        run(c, target);
        ASSERT_TRUE(dialogs().empty()) << dialog_lines();
        ASSERT_TRUE(fs::is_regular_file(target));
        svc.take_events();
    }
};

TEST_F(failed_writes, at_the_file_size_limit_the_earlier_file_stays) {
    for (const command& c : commands) {
        fs::path target = dir / c.file;
        write_earlier(c, target);
        // A limit below the whole file: the write stops part-way with
        // EFBIG, SIGXFSZ being ignored as the users run.
        expect_kept(
            c, dir, target,
            [] {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit r{2048, 2048};
                ::setrlimit(RLIMIT_FSIZE, &r);
            },
            std::strerror(EFBIG));
    }
}

TEST_F(failed_writes, in_a_read_only_folder_the_earlier_file_stays) {
    fs::path folder = dir / "read_only";
    fs::create_directories(folder);
    for (const command& c : commands)
        write_earlier(c, folder / c.file);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    for (const command& c : commands)
        expect_kept(
            c, folder, folder / c.file,
            [] {
                // root writes anywhere; the user who meets a read-only
                // folder is not root.
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                    std::abort();
            },
            std::strerror(EACCES));
    fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(failed_writes, a_folder_in_the_targets_place_stays) {
    for (const command& c : commands) {
        fs::path target = dir / c.file;
        fs::create_directories(target / "inside");
        expect_kept(
            c, dir, target, [] {}, std::strerror(EISDIR));
        EXPECT_TRUE(fs::exists(target / "inside"));
    }
}

// A full file system needs a tmpfs of our own: a mount namespace, as root
// or through a user namespace. Where neither is allowed the test is skipped.
TEST_F(failed_writes, on_a_full_file_system_the_earlier_file_stays) {
    fs::path folder = dir / "full";
    fs::create_directories(folder);
    for (const command& c : commands) {
        SCOPED_TRACE(c.name);
        design_values design = now();
        std::string seen = run_in_child([&]() -> std::string {
            uid_t uid = ::geteuid();
            gid_t gid = ::getegid();
            if (::unshare(CLONE_NEWNS) != 0) {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                    return "skip: no mount namespace";
                write_file("/proc/self/setgroups", "deny");
                write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
                write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
                return "skip: cannot mount a tmpfs";
            fs::path target = folder / c.file;
            svc.take_events();
            run(c, target);
            if (!dialogs().empty() || !fs::is_regular_file(target))
                return "the earlier file was not written: " + dialog_lines();
            std::string earlier = read_file(target);
            // Fill what is left, then write again.
            {
                int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
                std::string block(4096, 'x');
                while (::write(fd, block.data(), block.size()) > 0) {
                }
                ::close(fd);
            }
            std::set<std::string> before = entries(folder);
            svc.take_events();
            run(c, target);
            std::string r = dialog_lines();
            if (entries(folder) != before)
                r += "the folder changed\n";
            if (read_file(target) != earlier)
                r += "the earlier file changed\n";
            return r;
        });
        if (seen.rfind("skip:", 0) == 0)
            GTEST_SKIP() << seen;
        expect_dialog(seen, c, folder / c.file, std::strerror(ENOSPC));
        EXPECT_EQ(now(), design);
    }
}

} // namespace
} // namespace files_test
