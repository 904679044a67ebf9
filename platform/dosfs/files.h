// Files (inside the service): the handle table behind open, create, read,
// write and close.
#ifndef PLATFORM_DOSFS_FILES_H
#define PLATFORM_DOSFS_FILES_H

#include "platform/dosfs/disc.h"

namespace vpc::dosimpl {

void filesReset(); // closes every handle
// A file of drive is open on another disc than disc.
bool filesOnOtherDisc(int drive, const DiscId &disc);

} // namespace vpc::dosimpl

#endif
