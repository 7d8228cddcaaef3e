/*
 * Selects the current HSPICE reader at link time; the header's extern gives the constant external
 * linkage.
 */
#include "pullwave_form.h"

const hs_reader_form pullwave_reader_form = hs_reader_form::current;
