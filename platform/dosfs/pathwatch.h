// The paths of CD-ROM drives under watch (inside the service). A disc is
// the directory a drive's path names, so every DOS call on the drive has to
// know that the path still names it; looking costs a system call each time.
// A path looked at often is therefore watched instead: every directory from
// / down to it and the disc's root there, for change notices, and the mount
// table, for mounts. The kernel posts both to a ring in this process's
// memory (io_uring) before the call that made the change returns, so a DOS
// call finds out that nothing on the path has changed without a system
// call. A notice that concerns the path, or any change of the mounts, ends
// the watch until the path has been looked at again.
#ifndef PLATFORM_DOSFS_PATHWATCH_H
#define PLATFORM_DOSFS_PATHWATCH_H

#include <sys/stat.h>

namespace vpc::dosimpl {

// What the last look at drive's path found (in *st), when the path is
// watched and nothing has concerned it since; false: look again.
bool pathUnchanged(int drive, struct stat *st);
// Drive's path was just looked at and names the directory st describes. A
// path looked at often enough is watched from now on, st standing for what
// a look would find while nothing changes.
void pathLooked(int drive, const struct stat &st);
// Ends drive's watch (its mapping changed).
void forgetPathWatch(int drive);
// Ends every watch and forgets how often each path was looked at.
void pathWatchReset();
// Watches are made only while on (as the kept names of directories, by the
// change notices switch).
void usePathWatch(bool on);
// Whether drive's path is watched now, and how many watches of it have
// begun since the reset (for tests).
bool pathWatched(int drive);
int pathWatchesBegun(int drive);

} // namespace vpc::dosimpl

#endif
