/*
 * Makes pullwave_vortan construct its host for the current reader, not the older one.
 */
#include "pullwave_vortan_form.h"

const bool pullwave_vortan_older_reader = false;
