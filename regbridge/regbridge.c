/* No hardware sits behind this library: every register reads 0 and writes go
 * nowhere. A null receiving address is left alone rather than written. */
#define REGBRIDGE_BUILDING
#include "regbridge.h"

int32_t REGBRIDGE_CALL GetReg(uint64_t selector, int32_t* value) {
    (void)selector;
    if (value)
        *value = 0;
    return 0;
}

int32_t REGBRIDGE_CALL SetReg(uint64_t selector, int32_t value) {
    (void)selector;
    (void)value;
    return 0;
}
