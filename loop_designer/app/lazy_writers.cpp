// The front door's writers: the same functions as the files layer calls,
// each loading its module (beside this program) on first use and calling
// the real writer there. Linked into the front door in place of matio and
// the renderer.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/writers_module.h"

namespace {

// The table a module's entry returns; a runtime_error, as the writers
// throw for a file they cannot write, when the module cannot be loaded.
template <class Table> class module_table {
  public:
    module_table(const char* file, const char* entry) : file_(file), entry_(entry) {}

    const Table& get() {
        std::call_once(once_, [this] { load(); });
        if (!table_)
            throw std::runtime_error(std::string("cannot load ") + file_ + ": " + why_);
        return *table_;
    }

  private:
    void load() {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::string path = (self.parent_path() / file_).string();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = module ? ::dlsym(module, entry_) : nullptr;
        if (entry)
            table_ = reinterpret_cast<const Table* (*)()>(entry)();
        else if (const char* e = ::dlerror())
            why_ = e;
    }

    const char* file_;
    const char* entry_;
    std::once_flag once_;
    const Table* table_ = nullptr;
    std::string why_ = "no writers in it";
};

module_table<loop_app::picture_writers>& pictures() {
    static module_table<loop_app::picture_writers> m(loop_app::pictures_module,
                                                     loop_app::pictures_entry);
    return m;
}

module_table<loop_app::design_writers>& designs() {
    static module_table<loop_app::design_writers> m(loop_app::designs_module,
                                                    loop_app::designs_entry);
    return m;
}

} // namespace

namespace loop_files {
void write_varlist(const std::string& path, const design_values& fields,
                   const design_values& parts_inputs) {
    designs().get().write_varlist(path, fields, parts_inputs);
}
} // namespace loop_files

namespace loop_render {
void write_figure(const runtime& rt, handle figure, const std::string& path,
                  const std::string& format, const frame& f) {
    pictures().get().write_figure(rt, figure, path, format, f);
}
image render_image(const runtime& rt, handle figure, const frame& f, double device_scale) {
    return pictures().get().render_image(rt, figure, f, device_scale);
}
std::optional<print_device> print_device_of(const std::string& device) {
    return pictures().get().print_device_of(device);
}
} // namespace loop_render
