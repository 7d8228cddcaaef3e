// binwave_lib's load from memory, then everything a host can do with what it
// loaded: list every name and fetch every signal. The same bytes then go
// through the extension build of the reader (its messages, its renaming),
// with the current reader and with the older one.
#include "binwave_lib.h"
#include "binwave_store.h"
#include "extension_build.h"
#include "frame_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace vortan::waveform;

class quiet_extension_host final : public extension_host {
  public:
    explicit quiet_extension_host(bool older_reader) : extension_host(older_reader) {}

  protected:
    void* host_calloc(std::size_t count, std::size_t size) override {
        return std::calloc(count, size);
    }
    void host_free(void* block) noexcept override { std::free(block); }
    void host_print(const char* text) override { printed_ += std::strlen(text); }
    void host_raise(const char*) override {}

  private:
    std::size_t printed_ = 0;
};

void through_the_store(const std::uint8_t* data, std::size_t size) {
    char error[BINWAVE_ERROR_TEXT_SIZE];
    char name[BINWAVE_NAME_TEXT_SIZE];
    sig_file_info record{"fuzz.tr0", 0, 0};
    memory_source source(data, size);
    initialize();
    if (pullwave_from(&record, source, error) == 0) {
        std::vector<double> values(static_cast<std::size_t>(record.num_samples));
        reset_cur_sig_count();
        while (lssig(&record, name, error) == 0 && std::strcmp(name, "NULL") != 0)
            evalsig(&record, name, values.data(), error);
    }
    initialize();
}

void through_the_extension_build(const std::uint8_t* data, std::size_t size, bool older_reader) {
    quiet_extension_host host(older_reader);
    header_frame* header = init_header_frame(host);
    data_frame* frames = init_data_frame(host);
    name_list* names = init_name_list(host);
    memory_source source(data, size);
    int num_sigs = 0, num_samples = 0;
    if (load_frames(host, source, header, frames, &num_sigs, &num_samples) == 0)
        extract_signal_names(host, header, num_sigs, names);
    free_header_frames(host, header);
    free_data_frames(host, frames);
    free_name_list(host, names);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    through_the_store(data, size);
    through_the_extension_build(data, size, false);
    through_the_extension_build(data, size, true);
    return 0;
}
