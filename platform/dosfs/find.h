// Finds (inside the service): the table of searches behind find first and
// find next.
#ifndef PLATFORM_DOSFS_FIND_H
#define PLATFORM_DOSFS_FIND_H

namespace vpc::dosimpl {

void searchesReset(); // ends every search

} // namespace vpc::dosimpl

#endif
