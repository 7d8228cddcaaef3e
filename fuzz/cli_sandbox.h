#pragma once

// What the command-line fuzz targets share: a folder of their own to run in,
// holding a regular file, a folder and a FIFO nobody writes to, and the
// fuzzer's bytes cut into words. A word never holds "/", so every path a run
// names lies in the sandbox.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz_cli {

// Makes the sandbox with the named regular files (and their contents) and
// goes into it; once per process.
// It goes when the process ends normally.
inline void enter_sandbox(const std::vector<std::pair<std::string, std::string>>& files) {
    static char dir[] = "/tmp/vortan_cli_fuzz_XXXXXX";
    if (!::mkdtemp(dir) || ::chdir(dir) != 0)
        std::abort();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    ::mkdir("folder", 0755);
    ::mkfifo("fifo", 0600);
    for (const auto& [name, text] : files) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f)
            std::abort();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A whole file's bytes, for the sandbox's files; the process ends when it
// cannot be read, as a fuzz target cannot run without it.
inline std::string file_text(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        std::abort();
    std::string s;
    char b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;)
        s.append(b, n);
    std::fclose(f);
    return s;
}

// The bytes as words, one a line; "/" becomes "_". NUL bytes stay inside a
// word when keep_nul is set (a word list, as batch takes it), else they end
// the word there (an argv, as a C program gets it).
inline std::vector<std::string> words(const uint8_t* data, size_t size, bool keep_nul) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            out.emplace_back();
            continue;
        }
        out.back() += c == '/' ? '_' : c;
    }
    if (!keep_nul)
        for (std::string& w : out)
            w = w.c_str();
    return out;
}

} // namespace fuzz_cli
