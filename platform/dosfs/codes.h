// The codes of the DOS file service by name (inside the service): the DOS
// error codes a call returns (those the program knows, from the platform
// interface, and the service's own) and the critical-error codes that
// interrupt 24h receives in DI (the interface's, platform/api/critical.h).
#ifndef PLATFORM_DOSFS_CODES_H
#define PLATFORM_DOSFS_CODES_H

#include <cstdint>

#include "platform/api/critical.h"
#include "platform/api/dos.h"

namespace vpc::dosimpl {

const int16_t DOSERR_INVALID_ACCESS = 0x0C;

} // namespace vpc::dosimpl

#endif
