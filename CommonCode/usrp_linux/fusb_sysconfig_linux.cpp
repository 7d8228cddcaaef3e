/*
 * Lets callers that include just fusb.h obtain the Linux device handle.
 */
#include "fusb.h"
#include "fusb_devhandle_linux.h"

fusb_devhandle* fusb_sysconfig::make_devhandle(usb_dev_handle* udh) {
    return new fusb_devhandle_linux(udh);
}
