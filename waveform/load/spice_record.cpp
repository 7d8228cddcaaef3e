/*
 * Runs the SPICE readers over a source and returns the record they fill. A source is first offered
 * to the raw reader; when that finds no raw file, the HSPICE passes run instead, preferably over a
 * copy of the bytes in memory. The raw route fills the record in steps that share one state, while
 * the HSPICE passes share a cursor and a format name.
 */
#include "spice_record.h"

#include "bulk_memory.h"
#include "hspice_reader.h"
#include "ngspice_record.h"
#include "spice_data_host.h"

namespace vortan::waveform {

namespace {

// The whole of the bytes, from their first, read into `into`; 0 when their
// size is not known, they are empty, or the memory cannot be had.
std::size_t read_whole(byte_source& source, bulk_buffer& into) {
    // Leaves the source's position moved, even when it returns 0 after a failed allocation or
    // read.
    if (!source.rewind())
        return 0;
    const std::size_t size = source.remaining();
    if (size == 0 || !into.allocate(size))
        return 0;
    // Bytes that shrank meanwhile end where the read ends, as they would
    // for the reader.
    return source.read(into.data(), size);
}

SpiceData* run_passes(hspice_call_scope& scope, hs_source& cursor,
                      const spice_column_store* store) {
    char format_name[HS_FORMAT_NAME_LEN] = "";
    // The store is in force only while the first pass creates the record, and is withdrawn before
    // the later passes run.
    scope.use_column_store(store);
    SpiceData* sf = hs_allocate_sf(cursor, format_name);
    scope.use_column_store(nullptr);
    // The two passes report success in opposite ways: nonzero from the first, 0 from the second.
    // The order matters, as the sweeps are read into the record that the variables pass has
    // prepared.
    if (sf != nullptr && hs_determine_variables(cursor, sf, format_name) != 0 &&
        hs_read_sweeps(cursor, sf, format_name) == 0)
        return sf;
    free_SpiceData(sf);
    return nullptr;
}

} // namespace

SpiceData* read_hspice_record(hspice_call_scope& scope, byte_source& source,
                              const spice_column_store* store, bool whole_first) {
    if (whole_first && source.in_memory().empty()) {
        bulk_buffer whole;
        if (const std::size_t size = read_whole(source, whole); size > 0) {
            // The cursor reads straight from this buffer, so the passes must finish before the
            // block ends and frees it.
            hs_source cursor(whole.data(), size);
            return run_passes(scope, cursor, store);
        }
    }
    // An attempt to read the whole file may have moved the position, and the passes start from the
    // first byte.
    source.rewind();
    hs_source cursor(source);
    return run_passes(scope, cursor, store);
}

record_outcome read_spice_record(hspice_call_scope& scope, byte_source& source,
                                 const spice_column_store* hspice_store, SpiceData*& sf,
                                 bool& ngspice) {
    sf = nullptr;
    ngspice = false;
    ngsp_state state;
    switch (ngsp_allocate_sf(source, state, sf)) {
    case ngsp_sizing::failed:
        return record_outcome::ngspice_error;
    case ngsp_sizing::created: {
        ngspice = true;
        if (ngsp_determine_variables(source, sf, state) == 0)
            return record_outcome::ngspice_error;
        int rows_read = 0;
        // A break in the values is reported but does not end the load: the rows that did arrive
        // are kept, and their count goes to the ramp split below.
        if (ngsp_read_columns(source, sf, state, rows_read) != 0)
            spice_printf("error:  premature break\n");
        // The split below starts from a single sweep. On an error here the record stays in `sf`,
        // still the caller's to free.
        if (sf->num_sweeps != 1) {
            spice_printf("Error in 'main': num_sweeps != 1 for ngspice\n");
            return record_outcome::ngspice_error;
        }
        if (sf->num_sweep_vars != 0) {
            spice_printf("Error in 'main': num_sweep_vars != 0 for ngspice\n");
            return record_outcome::ngspice_error;
        }
        ngsp_split_ramps(sf, rows_read);
        return record_outcome::result;
    }
    case ngsp_sizing::not_raw:
        break;
    }
    sf = read_hspice_record(scope, source, hspice_store, true);
    return sf != nullptr ? record_outcome::result : record_outcome::no_result;
}

} // namespace vortan::waveform
