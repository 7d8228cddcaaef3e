#include "fusb.h"

// Out of line so that each class has one home for its virtual table.
fusb_devhandle::~fusb_devhandle() = default;
fusb_ephandle::~fusb_ephandle() = default;
