/*
 * Lends the reader's global state to one call at a time, under a mutex held for the life of the
 * scope.
 */
#include "hspice_call_scope.h"

namespace {

// One call at a time: the globals are the reader's only state.
std::mutex reader_turn;

} // namespace

// Members initialise in their declared order, so the lock is held before any global is saved or
// changed.
hspice_call_scope::hspice_call_scope(const spice_data_host& host, hs_reader_form form)
    : turn_(reader_turn), host_before_(spice_data_set_host(host)),
      store_before_(spice_set_column_store(nullptr)), form_before_(hs_form),
      flag_before_(GLOBAL_VORTAN_FLAG), sizing_before_(hs_sizing_counter),
      reading_before_(hs_reading_counter) {
    hs_form = form;
    GLOBAL_VORTAN_FLAG = 0;
    hs_sizing_counter = {};
    hs_reading_counter = {};
}

// The lock is a member and is released only after this body, so the next call finds every global
// already restored.
hspice_call_scope::~hspice_call_scope() {
    hs_reading_counter = reading_before_;
    hs_sizing_counter = sizing_before_;
    GLOBAL_VORTAN_FLAG = flag_before_;
    hs_form = form_before_;
    spice_set_column_store(store_before_);
    spice_data_set_host(host_before_);
}

void hspice_call_scope::use_column_store(const spice_column_store* store) {
    spice_set_column_store(store);
}

bool hspice_call_scope::suite_output() const {
    return GLOBAL_VORTAN_FLAG == 1;
}
