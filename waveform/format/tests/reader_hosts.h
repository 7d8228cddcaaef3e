// Hosts for reader tests: the library build with an allocator that can be
// made to fail at the k-th allocation, and an extension build (current or
// older reader) whose console and host error are recorded, standing in for
// the host's own primitives.
#pragma once

#include "extension_build.h"
#include "library_build.h"
#include "library_conventions.h"

#include <cstdlib>
#include <string>

namespace vortan::waveform::testing {

class counting_library_host : public library_host {
  public:
    counting_library_host(const char* path, char* error_text, int fail_at = -1)
        : library_host(path, error_text), fail_at_(fail_at) {}
    void* allocate(std::size_t count, std::size_t size) override {
        if (allocations_++ == fail_at_)
            return nullptr;
        bytes_ += count * size;
        return library_host::allocate(count, size);
    }
    int allocations() const { return allocations_; }
    // Bytes asked for over the host's life, freed or not.
    std::size_t bytes_allocated() const { return bytes_; }

  private:
    int fail_at_;
    int allocations_ = 0;
    std::size_t bytes_ = 0;
};

class recording_extension_host final : public extension_host {
  public:
    explicit recording_extension_host(int fail_at = -1, bool older_reader = false)
        : extension_host(older_reader), fail_at_(fail_at) {}
    std::string printed;
    std::string raised;

  protected:
    void* host_calloc(std::size_t count, std::size_t size) override {
        if (allocations_++ == fail_at_)
            return nullptr;
        return std::calloc(count, size);
    }
    void host_free(void* block) noexcept override { std::free(block); }
    void host_print(const char* text) override { printed += text; }
    void host_raise(const char* text) override { raised = text; }

  private:
    int fail_at_;
    int allocations_ = 0;
};

} // namespace vortan::waveform::testing
