// The service as a whole: letters mapped to host directories, the current
// drive, and the reset of the whole DOS file service.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dosfs/attributes.h"
#include "platform/dosfs/call.h"
#include "platform/dosfs/dircache.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/find.h"
#include "platform/dosfs/hostfs.h"
#include "platform/dosfs/imagefs.h"
#include "platform/iso/iso_image.h"

namespace vpc {
namespace dosimpl {

DriveTable driveTable;

namespace {

int letterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

int defaultStartDrive() {
    if (driveTable.start >= 0 && driveTable.drives[driveTable.start].mapped)
        return driveTable.start;
    for (int i = 0; i < DRIVE_COUNT; i++)
        if (driveTable.drives[i].mapped && driveTable.drives[i].kind == DriveKind::FixedDisk)
            return i;
    return 0;
}

// An absolute form of dir without symbolic links: its canonical path, or
// when it does not exist (a CD-ROM drive without a disc) that of its
// parent and its own name.
std::string absoluteDir(const std::string &dir) {
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real)) return real;
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    std::string parent = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (realpath(parent.c_str(), real)) return std::string(real) + (real[1] ? "/" : "") + name;
    if (!dir.empty() && dir[0] == '/') return dir;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return dir;
    return std::string(cwd) + "/" + dir;
}

} // namespace

} // namespace dosimpl

using namespace dosimpl;

bool mapDrive(char letter, const std::string &hostDir, DriveKind kind, std::string *error) {
    auto fail = [&](const std::string &why) {
        if (error) *error = why;
        return false;
    };
    int index = letterIndex(letter);
    if (index < 0) return fail(std::string("not a drive letter: '") + letter + "'");
    if (hostDir.empty()) return fail("no host directory given");
    // The directory is held from now on: the drive stays that directory
    // whatever later happens to its name.
    int fd = openHostDirectory(hostDir.c_str(), true);
    struct stat st;
    bool image = false;
    if (fd < 0) {
        int err = errno;
        // A CD-ROM drive takes an image file as its disc.
        image = err == ENOTDIR && kind == DriveKind::CdRom && stat(hostDir.c_str(), &st) == 0 &&
                S_ISREG(st.st_mode);
        // An empty file is a drive with no disc, as it is at run time; a
        // file that cannot be read is refused as a directory would be.
        iso::IsoError e = iso::IsoError::None;
        std::string why;
        if (image && st.st_size > 0 && !iso::IsoImage::open(hostDir, &e, &why)) {
            if (e == iso::IsoError::NotAnImage)
                return fail(hostDir + ": not a directory or an ISO 9660 image");
            if (e == iso::IsoError::Io) return fail(hostDir + ": " + why);
        }
        // A CD-ROM drive may have no disc in it; a hard disk must be there.
        if (err == ENOTDIR && !image) return fail(hostDir + ": not a directory");
        if (!image && (kind == DriveKind::FixedDisk || err != ENOENT))
            return fail(hostDir + ": " + std::strerror(err));
    } else if (fstat(fd, &st) != 0) {
        std::string why = hostDir + ": " + std::strerror(errno);
        close(fd);
        return fail(why);
    }
    Drive &d = driveTable.drives[index];
    releaseRoot(index);
    d.mapped = true;
    d.kind = kind;
    d.hostDir = absoluteDir(hostDir);
    d.cwd.clear();
    if (fd >= 0) holdRoot(index, fd, st);
    // The current drive is always a real one once there is any.
    if (!driveTable.drives[driveTable.current].mapped) driveTable.current = defaultStartDrive();
    return true;
}

void unmapAllDrives() {
    filesReset();
    searchesReset();
    imagesReset();
    discsForget();
    for (int i = 0; i < DRIVE_COUNT; i++)
        releaseRoot(i);
    driveTable = DriveTable{};
}

void setStartDrive(char letter) {
    driveTable.start = letterIndex(letter);
}

void dosServiceReset() {
    filesReset();
    searchesReset();
    dirCacheReset();
    imagesReset();
    discsForget();
    hostfsReset();
    attributesReset();
    faultsReset();
    callReset();
    for (Drive &d : driveTable.drives)
        d.cwd.clear();
    driveTable.current = defaultStartDrive();
}

} // namespace vpc

using namespace vpc;
using namespace vpc::dosimpl;

uint8_t dosGetDrive(void) {
    enterCall();
    return uint8_t(driveTable.current);
}

uint8_t dosSetDrive(uint8_t drive) {
    enterCall();
    FaultKind kind;
    bool faulted = takeFault(FaultOp::SelectDrive, drive, &kind);
    if (drive < DRIVE_COUNT && driveTable.drives[drive].mapped && !faulted)
        driveTable.current = drive;
    // DOS reports how many drive letters there are: at least five.
    int count = 5;
    for (int i = 0; i < DRIVE_COUNT; i++)
        if (driveTable.drives[i].mapped && i + 1 > count) count = i + 1;
    return uint8_t(count);
}
