// keldinst's command line: drives mapped to host directories, the video
// adapter and the number of rows of the virtual PC. The installer itself
// reads no command line.
#ifndef FRONTEND_OPTIONS_H
#define FRONTEND_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/terminal/keys.h"
#include "platform/dosfs/drives.h"
#include "platform/host/vpc.h"

namespace frontend {

struct DriveOption {
    char letter; // upper case
    std::string path;
    vpc::DriveKind kind;
    bool operator==(const DriveOption &) const = default;
};

struct Options {
    std::vector<DriveOption> drives;
    vpc::Adapter adapter = vpc::Adapter::VgaColor;
    uint16_t rows = 25;
    bool breakOn = false;    // --break on: DOS's break state at the start
    int64_t startTicks = -1; // --time: the clock's tick count at the start; -1: the host's time
    bool help = false;
    bool version = false;
    bool headless = false;      // --keys: an unattended run
    std::vector<KeyEvent> keys; // what --keys lists
    std::string screenshot;     // --screenshot FILE.png
    std::string when;           // --when TEXT
};

// false with a one-line reason (without the program's name) in *error.
bool parseOptions(int argc, const char *const *argv, Options *options, std::string *error);

std::string usageText();
std::string versionText();

// The mount points of the CD and DVD file systems (iso9660, udf) in the
// mount table at the path mountTable (/proc/self/mounts), in its order;
// none when it cannot be read.
std::vector<std::string> cdMountPoints(const char *mountTable);
// Of devices (CD-ROM drives such as /dev/sr0), those that no entry of the
// mount table at the path mountTable mounts (the same device node, or a
// name of it such as /dev/cdrom), in their order.
std::vector<std::string> unmountedDevices(const char *mountTable,
                                          const std::vector<std::string> &devices);
// The CD-ROM drives of this machine (/dev/sr0, /dev/sr1, ...) that hold a
// data disc now, by the drive's own report; none where there are none.
std::vector<std::string> cdDrivesWithDataDiscs();
// The drives without drive options: C the current directory, the CD and
// DVD file systems from D on, then the data discs in drives that are not
// mounted.
std::vector<DriveOption> defaultDrives(const std::string &currentDir,
                                       const std::vector<std::string> &cdMounts,
                                       const std::vector<std::string> &cdDevices = {});

} // namespace frontend

#endif
