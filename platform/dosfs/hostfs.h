// The host file system under the drives (inside the service): directories
// below a drive's root (which the disc module gives) walked one component
// at a time without following symbolic links, and the visible entries of
// a directory (regular files and directories with valid 8.3 names).
#ifndef PLATFORM_DOSFS_HOSTFS_H
#define PLATFORM_DOSFS_HOSTFS_H

#include <string>
#include <vector>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/host_dir.h"

namespace vpc::dosimpl {

// Opens the directory dir (components from the root) of drive.
Outcome openDirectory(int drive, const std::vector<std::string> &dir, bool write, Fd *out);
// The same, from the root of drive that openRoot has given. Directories
// opened below the root (or below one held) are held open while the change
// notices keep them valid, and handed out borrowed.
Outcome openDirectoryFrom(int drive, int rootFd, const std::vector<std::string> &dir, bool write,
                          Fd *out);
// Opens dir/name (name may be null) beneath rootFd in one call, by the
// names exactly as given, when no component is a symbolic link; -1 with
// errno otherwise, and where the kernel cannot do it (the caller then
// walks the path by DOS names).
int openBeneath(int rootFd, const std::vector<std::string> &dir, const std::string *name,
                int flags);
// The visible entries of an open directory, sorted by DOS name, one per
// DOS name. 0 or an errno.
int listDirectory(int dirFd, std::vector<HostEntry> *out);
// The visible entry named dosName in an open directory. 0, ENOENT or an
// errno. Without hidden, out->attributes holds only the bits the mode
// gives (directory, read-only), and the extended attribute is not read.
// likelyAbsent (a name about to be created) looks among the directory's
// names before trying the name itself.
int lookupEntry(int dirFd, const std::string &dosName, HostEntry *out, bool hidden = true,
                bool likelyAbsent = false);
void hostfsReset();

} // namespace vpc::dosimpl

#endif
