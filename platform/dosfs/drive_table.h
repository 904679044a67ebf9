// The drive table of the DOS file service (inside the service only): each
// letter's host directory, kind and current directory, and the current
// drive.
#ifndef PLATFORM_DOSFS_DRIVE_TABLE_H
#define PLATFORM_DOSFS_DRIVE_TABLE_H

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dosfs/drives.h"

namespace vpc::dosimpl {

const int DRIVE_COUNT = 26;

struct Drive {
    bool mapped = false;
    DriveKind kind = DriveKind::FixedDisk;
    std::string hostDir;          // absolute
    std::vector<std::string> cwd; // DOS names, upper case, from the root
    // The root directory, held open: from mapping on for a hard disk; for
    // a CD-ROM while a disc is in.
    int rootFd = -1;
    dev_t rootDev = 0;
    ino_t rootIno = 0;
    // A CD-ROM's root as last found with a disc in it.
    bool rootSeen = false;
    struct stat rootState {};
};

extern Drive drives[DRIVE_COUNT];
extern int currentDrive;

} // namespace vpc::dosimpl

#endif
