/* Register access for a host program: read and write one device register.
 * This build answers as a stub: reads give 0, writes are discarded, and both
 * report success (0). */
#ifndef REGBRIDGE_H
#define REGBRIDGE_H

#include <stdint.h>

#if defined(_WIN32)
#define REGBRIDGE_CALL __stdcall
#else
#define REGBRIDGE_CALL
#endif

#if defined(REGBRIDGE_BUILDING) && !defined(_WIN32)
#define REGBRIDGE_API __attribute__((visibility("default")))
#else
#define REGBRIDGE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

REGBRIDGE_API int32_t REGBRIDGE_CALL GetReg(uint64_t selector, int32_t* value);
REGBRIDGE_API int32_t REGBRIDGE_CALL SetReg(uint64_t selector, int32_t value);

#ifdef __cplusplus
}
#endif

#endif
