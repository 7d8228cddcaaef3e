// The frame reader's extension build on the MEX API: memory from mxCalloc,
// lines on the host console through mexPrintf, and the host error through
// mexErrMsgTxt. Everything else about the extension build (its texts, the
// "." to "_" in names) belongs to the reader.
#pragma once

#include "extension_build.h"
#include "mex.h"

namespace vortan::hostext {

class mex_reader_host final : public waveform::extension_host {
  public:
    // `older_reader`: the older reader of the Octave build for 32-bit Windows
    // (old-layout block words only, no first-word check).
    explicit mex_reader_host(bool older_reader = false) : extension_host(older_reader) {}
    ~mex_reader_host() = default;

  protected:
    void* host_calloc(std::size_t count, std::size_t size) override {
        return mxCalloc(static_cast<mwSize>(count), static_cast<mwSize>(size));
    }
    void host_free(void* block) noexcept override {
        if (block != nullptr) {
            mxFree(block);
        }
    }
    void host_print(const char* text) override { mexPrintf("%s", text); }
    void host_raise(const char* text) override { mexErrMsgTxt(text); }
};

} // namespace vortan::hostext
