// The SpiceData readers as every door runs them: the HSPICE reader's three
// passes, and the host extension's choice of ngspice raw or HSPICE. The
// caller holds an hspice_call_scope for the whole of the reading and of the
// record's life, so that memory and console lines go to its host and the
// reader's globals are put back afterwards.
#pragma once

#include "byte_source.h"
#include "hspice_call_scope.h"
#include "spice_data.h"

namespace vortan::waveform {

// The HSPICE passes over `source`, from its first byte, into a new record
// whose value columns come from `store` (none: zero-filled host memory). The
// passes go over the values twice, so with `whole_first` bytes that do not
// lie in memory are read into memory whole first (and read as they are when
// that memory cannot be had). Null when a pass failed; the console said why.
SpiceData* read_hspice_record(hspice_call_scope& scope, byte_source& source,
                              const spice_column_store* store, bool whole_first);

enum class record_outcome {
    result,
    no_result,     // the console said why
    ngspice_error, // a raw file that cannot be read; the console said why
};

// A file that opens with an ngspice raw title is read by the raw reader into
// a record of one sweep (nested DC ramps then split into sweeps); every other
// file by the HSPICE reader, read whole first, its columns from
// `hspice_store`. `sf` is the record (also after a raw file read only in
// part), for the caller to free inside the scope.
record_outcome read_spice_record(hspice_call_scope& scope, byte_source& source,
                                 const spice_column_store* hspice_store, SpiceData*& sf,
                                 bool& ngspice);

} // namespace vortan::waveform
