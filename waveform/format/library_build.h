// The library build of the frame reader: heap memory, and one message per
// failure written into the caller's error buffer (only over "NULL", so the
// first failure of a call chain is kept). With no buffer it is silent, which
// is what the C functions without an error buffer (init_name_list, ...) use.
#pragma once

#include "reader_host.h"

namespace vortan::waveform {

class library_host : public reader_host {
  public:
    // `path` is quoted in the messages; `error_text` is the caller's buffer of
    // at least 936 bytes, or nullptr for a silent host.
    library_host(const char* path, char* error_text) : path_(path), error_text_(error_text) {}
    library_host() : library_host(nullptr, nullptr) {}

    void* allocate(std::size_t count, std::size_t size) override;
    void release(void* block) noexcept override;
    void fail(read_failure what) override;
    void note_old_layout() override {}
    void console(std::string_view text) override;
    bool dots_to_underscores() const override { return false; }
    int failure_result() const override { return 1; }

  private:
    const char* path_;
    char* error_text_;
};

} // namespace vortan::waveform
