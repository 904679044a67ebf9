// The kept names of directories (inside the service): the host names of
// recently used directories, kept exact through the kernel's change
// notices, so that a lookup need not read its directory again; and the
// directories last opened, held open while the notices keep them valid.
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
// The directory path (DOS names from the root) of drive, held open since
// it was last opened while the notices show nothing changed on its way;
// -1 when it is not held.
int heldDirectory(int drive, const std::vector<std::string> &path);
// Watches the open directory parentFd (keeping its names) so that a child
// opened in it can be held: the watch, or -1 when it cannot be watched.
int watchParent(int parentFd);
// Holds fd, the directory path of drive opened since watchParent gave
// parentWd for the directory above it; true when it is held from now on
// (the fd then belongs to the cache), false when it cannot be.
bool holdDirectory(int drive, const std::vector<std::string> &path, int parentWd, int fd);
void releaseHeldDirectories(); // a drive's root changed
// A new DOS call (or a retry) begins: changes made meanwhile count now.
void dirCacheNewCall();
void dirCacheReset(); // forgets every directory and closes those held

} // namespace vpc::dosimpl

#endif
