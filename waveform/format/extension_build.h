// The extension build of the frame reader: memory from the host, messages on
// the host console, a host error when the file cannot be opened, and "." in
// names turned into "_". An extension derives from extension_host and
// supplies the host's four primitives (for MEX: mxCalloc, mxFree, mexPrintf
// and mexErrMsgTxt); the reader and all its texts stay here.
#pragma once

#include "reader_host.h"

namespace vortan::waveform {

class extension_host : public reader_host {
  public:
    void* allocate(std::size_t count, std::size_t size) override {
        return host_calloc(count, size);
    }
    void release(void* block) noexcept override { host_free(block); }
    void fail(read_failure what) override;
    void note_old_layout() override;
    void console(std::string_view text) override;
    bool dots_to_underscores() const override { return true; }
    int failure_result() const override { return -1; }
    bool older_reader() const override { return older_reader_; }

  protected:
    explicit extension_host(bool older_reader = false) : older_reader_(older_reader) {}
    ~extension_host() = default;

    // Zero-filled host memory, or nullptr.
    virtual void* host_calloc(std::size_t count, std::size_t size) = 0;
    virtual void host_free(void* block) noexcept = 0;
    // Prints `text` on the host console as it is (it is not a format).
    virtual void host_print(const char* text) = 0;
    // Raises a host error with `text`. The host ends the call there; should
    // it return, the reader still fails the operation.
    virtual void host_raise(const char* text) = 0;

  private:
    bool older_reader_;
};

} // namespace vortan::waveform
