/*
 * Feeds bytes, straight from memory or by way of a temporary file, to the sizing, header and data
 * passes and returns the record with the console text and format name. Both loaders end in
 * run_passes, which holds a console_capture while the passes run. Printed text collects in one
 * string that a new capture empties, so two captures must not overlap.
 */
#include "hspice_test_support.h"

#include <cstdio>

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

namespace {

hs_load_result run_passes(hs_source& source, hs_reader_form form) {
    hs_load_result result;
    console_capture console;
    const hs_reader_form before = hs_form;
    hs_form = form;
    GLOBAL_VORTAN_FLAG = 0;
    char format_name[HS_FORMAT_NAME_LEN] = "";
    spice_data_ptr sf(hs_allocate_sf(source, format_name));
    result.format_name = format_name;
    // The record is handed over only when the header pass returns 1 and the data pass 0; otherwise
    // sf frees it on return.
    if (sf && hs_determine_variables(source, sf.get(), format_name) == 1 &&
        hs_read_sweeps(source, sf.get(), format_name) == 0) {
        result.sf = std::move(sf);
    }
    hs_form = before;
    result.console = console.text();
    return result;
}

} // namespace

hs_load_result hs_load(const std::string& bytes, hs_reader_form form) {
    hs_source source(bytes.data(), bytes.size());
    return run_passes(source, form);
}

hs_load_result hs_load_file(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return {};
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    hs_load_result result;
    {
        // Both sources end with this block, before fclose closes the file they read from.
        vortan::waveform::file_source bytes(file);
        hs_source source(bytes);
        result = run_passes(source, hs_reader_form::current);
    }
    std::fclose(file);
    return result;
}

hs_header_desc transient_header() {
    hs_header_desc d;
    d.num_main_vars = 3;
    d.types = {"1", "1", "8"};
    d.names = {"TIME", "v(out)", "i(vdd)"};
    return d;
}

double hs_value(const SpiceData& sf, int sweep, int row, int column) {
    // Sweeps follow one another in the column list: with 3 columns, column 2 of sweep 1 is entry 2
    // + 3 * 1 = 5.
    return sf.columns(column + static_cast<long long>(sf.num_data_cols) * sweep)[row];
}
