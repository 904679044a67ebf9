// The drive table of the DOS file service (inside the service only): each
// letter's host directory, kind and current directory, and the current
// drive. What disc a drive holds is the disc module's.
#ifndef PLATFORM_DOSFS_DRIVE_TABLE_H
#define PLATFORM_DOSFS_DRIVE_TABLE_H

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
};

extern Drive drives[DRIVE_COUNT];
extern int currentDrive;

} // namespace vpc::dosimpl

#endif
