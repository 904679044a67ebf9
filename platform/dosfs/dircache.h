// The kept names of directories (inside the service): the host names of
// recently used directories, kept exact through the kernel's change
// notices, so that a lookup need not read its directory again.
#ifndef PLATFORM_DOSFS_DIRCACHE_H
#define PLATFORM_DOSFS_DIRCACHE_H

#include <sys/stat.h>

#include <string>
#include <vector>

namespace vpc::dosimpl {

// The host names in an open directory that show as dosName, in byte order.
// 0 or an errno.
int hostSpellings(int dirFd, const std::string &dosName, std::vector<std::string> *out);
// The number of entries (but . and ..) of the directory st describes when
// its names are kept; -1 when they are not.
long cachedEntryCount(const struct stat &st);
// A new DOS call (or a retry) begins: changes made meanwhile count now.
void dirCacheNewCall();
void dirCacheReset(); // forgets every directory and closes the notices

} // namespace vpc::dosimpl

#endif
