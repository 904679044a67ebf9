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
#include "platform/dosfs/notices.h"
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

// An absolute form of dir without symbolic links: its canonical path, or,
// when it does not exist (a CD-ROM drive without a disc), its parent's
// canonical path followed by its own name.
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
    // The links of the path are followed here, once: the drive is what the
    // path names now. Later looks at the path do not follow links.
    std::string path = absoluteDir(hostDir);
    struct stat st {};
    int err = lstat(path.c_str(), &st) == 0 ? 0 : errno;
    PathHolds holds = pathHolds(err, st);
    // A hard disk must be a directory; a CD-ROM drive may have no disc in
    // it, or an image or a drive's disc instead.
    if (kind == DriveKind::FixedDisk && holds != PathHolds::Directory)
        return fail(hostDir + ": " + (err ? std::strerror(err) : "not a directory"));
    if (holds == PathHolds::Error) return fail(hostDir + ": " + std::strerror(err));
    if (holds == PathHolds::Other) return fail(hostDir + ": not a directory or an ISO 9660 image");
    int fd = -1;
    if (holds == PathHolds::Directory) {
        // The directory is held from now on: the drive stays that
        // directory whatever later happens to its name.
        fd = openHostDirectory(path.c_str());
        if (fd < 0) return fail(hostDir + ": " + std::strerror(errno));
        if (fstat(fd, &st) != 0) {
            std::string why = hostDir + ": " + std::strerror(errno);
            close(fd);
            return fail(why);
        }
    }
    if (holds == PathHolds::Image || holds == PathHolds::Drive) {
        // A file or a drive that cannot be read is refused, as a directory
        // that cannot be read would be. Damage is found later, when the
        // image is read, and a drive without a disc is accepted.
        iso::IsoError e = iso::IsoError::None;
        std::string why;
        if (!iso::IsoImage::open(path, &e, &why, false)) {
            if (e == iso::IsoError::NotAnImage && holds == PathHolds::Image)
                return fail(hostDir + ": not a directory or an ISO 9660 image");
            if (e == iso::IsoError::NotAnImage || e == iso::IsoError::Io)
                return fail(hostDir + ": " + why);
        }
    }
    Drive &d = driveTable.drives[index];
    releaseRoot(index);
    d.mapped = true;
    d.kind = kind;
    d.hostDir = path;
    d.cwd.clear();
    if (fd >= 0) holdRoot(index, fd, st);
    // The current drive is always a real one once there is any.
    if (!driveTable.drives[driveTable.current].mapped) driveTable.current = defaultStartDrive();
    return true;
}

void unmapAllDrives() {
    dosServiceReset();
    for (int i = 0; i < DRIVE_COUNT; i++)
        releaseRoot(i);
    driveTable = DriveTable{};
}

void setStartDrive(char letter) {
    driveTable.start = letterIndex(letter);
}

// The reset of every module of the service, each named once.
void dosServiceReset() {
    filesReset();
    searchesReset();
    dirCacheReset();
    noticesReset();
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
