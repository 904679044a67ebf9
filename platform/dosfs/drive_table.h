// The drive table of the DOS file service (inside the service only): each
// letter's host directory, kind and current directory, the current drive
// and the drive a program starts on. What disc a drive holds is the disc
// module's.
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

struct DriveTable {
    Drive drives[DRIVE_COUNT];
    int current = 0; // the current drive, 0 for A
    int start = -1;  // the drive a program starts on; -1: the first fixed disk
};

// Cleared whole when every drive is unmapped.
extern DriveTable driveTable;

} // namespace vpc::dosimpl

#endif
