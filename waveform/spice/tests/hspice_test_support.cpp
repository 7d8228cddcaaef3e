#include "hspice_test_support.h"

namespace {

std::string captured;

void capture_print(const char* text) {
    captured += text;
}

spice_data_host capturing_host() {
    spice_data_host host = spice_data_plain_host();
    host.print_fn = capture_print;
    return host;
}

} // namespace

console_capture::console_capture() : scope_(capturing_host()) {
    captured.clear();
}

console_capture::~console_capture() = default;

const std::string& console_capture::text() const {
    return captured;
}

hs_load_result hs_load(const std::string& bytes, hs_reader_form form) {
    hs_load_result result;
    console_capture console;
    const hs_reader_form before = hs_form;
    hs_form = form;
    GLOBAL_VORTAN_FLAG = 0;
    hs_source source(bytes.data(), bytes.size());
    char format_name[HS_FORMAT_NAME_LEN] = "";
    spice_data_ptr sf(hs_allocate_sf(source, format_name));
    result.format_name = format_name;
    if (sf && hs_determine_variables(source, sf.get(), format_name) == 1 &&
        hs_read_sweeps(source, sf.get(), format_name) == 0) {
        result.sf = std::move(sf);
    }
    hs_form = before;
    result.console = console.text();
    return result;
}

double hs_value(const SpiceData& sf, int sweep, int row, int column) {
    return sf.columns(column + static_cast<long long>(sf.num_data_cols) * sweep)[row];
}
