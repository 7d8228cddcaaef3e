// One call of the HSPICE reader. The reader keeps its state in process-wide
// globals: the host table of spice_data_host.h, the column store of
// spice_data.h, the reader's form, the suite-output flag and the two block
// counters. A scope takes the reader for one call: it waits until no other
// call is running, sets every one of those globals for this call, and puts
// every one back as it found it when it ends, so that a call leaves nothing
// behind for the next caller (a host extension loaded next to a module that
// reads on threads of its own, or a test that runs after a fuzz input).
// Every caller reads inside one: the load core, the host extension, the fuzz
// target and the tests.
#pragma once

#include "hspice_reader.h"
#include "spice_data.h"
#include "spice_data_host.h"

#include <mutex>

class hspice_call_scope {
  public:
    // Memory and console lines go to `host`; the reader runs in `form`, with
    // no column store and the suite-output flag and block counters cleared.
    hspice_call_scope(const spice_data_host& host, hs_reader_form form);
    ~hspice_call_scope();
    hspice_call_scope(const hspice_call_scope&) = delete;
    hspice_call_scope& operator=(const hspice_call_scope&) = delete;

    // Where the records created from now on take their value columns (none:
    // zero-filled memory from the host).
    void use_column_store(const spice_column_store* store);

    // True once the reader has found the file to be the suite's own output.
    bool suite_output() const;

  private:
    std::unique_lock<std::mutex> turn_;
    spice_data_host host_before_;
    const spice_column_store* store_before_;
    hs_reader_form form_before_;
    int flag_before_;
    hs_block_counter sizing_before_;
    hs_block_counter reading_before_;
};
