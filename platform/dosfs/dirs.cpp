// Directories: the current directory of a drive, change directory and
// make directory.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dosfs/call.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/hostfs.h"
#include "platform/dosfs/imagefs.h"
#include "platform/dosfs/names.h"

using namespace vpc;
using namespace vpc::dosimpl;

// Drive numbers start at 1 for A, with 0 meaning the current drive: 3 gives index 2, which is C.
// The range check comes before the table is read, as a drive of 200 would index past its end.
int16_t dosGetCurrentDir(uint8_t drive, char *path64) {
    enterCall();
    int index = drive == 0 ? driveTable.current : drive - 1;
    if (index < 0 || index >= DRIVE_COUNT || !driveTable.drives[index].mapped)
        return DOSERR_INVALID_DRIVE;
    return dosAttempts(FaultOp::CurrentDir, index, [&] {
        std::string dir =
            joinNames(driveTable.drives[index].cwd, driveTable.drives[index].cwd.size());
        // The bound holds because dosChangeDir refuses a longer path before storing it; the + 1
        // copies the closing NUL.
        if (path64) std::memcpy(path64, dir.c_str(), dir.size() + 1); // at most 64 bytes
        return success();
    });
}

int16_t dosChangeDir(const char *path) {
    enterCall();
    DosPath p;
    int16_t err = parsePath(path, &p);
    if (err) return err;
    // Works on a copy, so a refused or failed change leaves the drive's directory as it was. Only
    // the last component is resolved here: ".." after A, B leaves A, and at the root it is an
    // error.
    std::vector<std::string> dir = p.dir;
    if (p.last == "..") {
        if (dir.empty()) return DOSERR_PATH_NOT_FOUND;
        dir.pop_back();
    } else if (!p.last.empty() && p.last != ".") {
        std::string name = canonicalName(p.last, false);
        if (name.empty()) return DOSERR_PATH_NOT_FOUND;
        dir.push_back(name);
    }
    if (joinNames(dir, dir.size()).size() > CURRENT_DIR_MAX) return DOSERR_PATH_NOT_FOUND;
    return dosAttempts(FaultOp::ChangeDir, p.drive, [&] {
        Outcome o;
        // Asked inside the attempt, so a retry after a disc change can take the other branch.
        // Either way the directory is only proved to exist: the listing or descriptor is dropped.
        if (isImageDrive(p.drive)) {
            std::vector<HostEntry> entries;
            o = listImageDirectory(p.drive, dir, false, &entries);
        } else {
            Fd fd;
            o = openDirectory(p.drive, dir, false, &fd);
        }
        if (!o.critical && !o.error) driveTable.drives[p.drive].cwd = dir;
        return o;
    });
}

int16_t dosMakeDir(const char *path) {
    enterCall();
    DosPath p;
    int16_t err = parsePath(path, &p);
    if (err) return err;
    std::string name = canonicalName(p.last, false);
    if (name.empty()) return DOSERR_PATH_NOT_FOUND;
    return dosAttempts(FaultOp::MakeDir, p.drive, [&] {
        if (isImageDrive(p.drive)) {
            std::vector<HostEntry> entries;
            Outcome o = listImageDirectory(p.drive, p.dir, true, &entries);
            // A missing parent is reported ahead of the write protection.
            return o.failed() ? o : criticalError(CRIT_WRITE_PROTECTED, true);
        }
        Fd dir;
        Outcome o = openDirectory(p.drive, p.dir, true, &dir);
        if (o.critical || o.error) return o;
        if (driveTable.drives[p.drive].kind == DriveKind::CdRom)
            return criticalError(CRIT_WRITE_PROTECTED, true);
        HostEntry existing;
        // Looks up by DOS name, since mkdirat would refuse only a clash with the exact host
        // spelling.
        int found = lookupEntry(dir.get(), name, &existing);
        if (found == 0)
            return failure(DOSERR_ACCESS_DENIED); // any entry of that name, hidden ones too
        if (found != ENOENT) return fromErrno(found, true, DOSERR_PATH_NOT_FOUND);
        // A name created since the lookup gives EEXIST, which fromErrno also turns into access
        // denied.
        if (mkdirat(dir.get(), name.c_str(), 0777) != 0)
            return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
        return success();
    });
}
