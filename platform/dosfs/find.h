// Finds (inside the service): the table of searches behind find first and
// find next.
#ifndef PLATFORM_DOSFS_FIND_H
#define PLATFORM_DOSFS_FIND_H

#include "platform/dosfs/disc.h"

namespace vpc::dosimpl {

void searchesReset(); // ends every search
// A search of drive begun on another disc than disc has entries left.
bool searchesOnOtherDisc(int drive, const DiscId &disc);

} // namespace vpc::dosimpl

#endif
