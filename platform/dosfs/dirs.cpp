// Directories: the current directory of a drive, change directory and
// make directory.
#include <cstring>

#include "platform/dosfs/call.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/medium.h"
#include "platform/dosfs/names.h"

using namespace vpc;
using namespace vpc::dosimpl;

// Drive 0 means the current drive and 1 upwards count from the first table entry, so 3 looks at
// index 2. An unmapped drive fails before any attempt starts, and a null path64 still gets the
// call's result without a copy.
int16_t dosGetCurrentDir(uint8_t drive, char *path64) {
    enterCall();
    int index = drive == 0 ? driveTable.current : drive - 1;
    if (index < 0 || index >= DRIVE_COUNT || !driveTable.drives[index].mapped)
        return DOSERR_INVALID_DRIVE;
    return dosAttempts(FaultOp::CurrentDir, index, [&] {
        std::string dir =
            joinNames(driveTable.drives[index].cwd, driveTable.drives[index].cwd.size());
        if (path64) std::memcpy(path64, dir.c_str(), dir.size() + 1); // at most 64 bytes
        return success();
    });
}

// The target is worked out in full before the attempts, so a Retry opens the same directory again.
int16_t dosChangeDir(const char *path) {
    enterCall();
    DosPath p;
    int16_t err = parsePath(path, &p);
    if (err) return err;
    std::vector<std::string> dir = p.dir;
    // With p.dir holding A and B, a last part of ".." leaves just A; at the root there is nothing
    // to remove and the call fails. An empty last part or "." keeps p.dir as it is.
    if (p.last == "..") {
        if (dir.empty()) return DOSERR_PATH_NOT_FOUND;
        dir.pop_back();
    } else if (!p.last.empty() && p.last != ".") {
        std::string name = canonicalName(p.last, false);
        if (name.empty()) return DOSERR_PATH_NOT_FOUND;
        dir.push_back(name);
    }
    // Checked before the disk is touched, because dosGetCurrentDir later copies the stored path
    // into the caller's buffer without a length check.
    if (joinNames(dir, dir.size()).size() > CURRENT_DIR_MAX) return DOSERR_PATH_NOT_FOUND;
    return dosAttempts(FaultOp::ChangeDir, p.drive, [&] {
        Medium *m = nullptr;
        Outcome o = currentMedium(p.drive, false, &m);
        if (o.failed()) return o;
        MediumDir there;
        o = m->openDirectory(dir, false, &there);
        // Stored only once the directory has opened, so a failed change leaves the drive's former
        // current directory in force.
        if (!o.failed()) driveTable.drives[p.drive].cwd = dir;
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
        // Fetched inside the attempt, since the disc may have been changed while the critical
        // error waited for its answer.
        Medium *m = nullptr;
        Outcome o = currentMedium(p.drive, true, &m);
        if (o.failed()) return o;
        MediumDir dir;
        o = m->openDirectory(p.dir, true, &dir);
        if (o.failed()) return o;
        // Comes after the parent is opened, so a missing parent is reported ahead of write
        // protection.
        if (!m->writable()) return criticalError(CRIT_WRITE_PROTECTED, true);
        DosEntry existing;
        bool found = false;
        o = m->lookup(dir, name, LookFor{true, DOSERR_PATH_NOT_FOUND, true, false}, &existing,
                      &found);
        if (o.failed()) return o;
        if (found) return failure(DOSERR_ACCESS_DENIED); // any entry of that name, hidden ones too
        return m->makeDirectory(dir, name);
    });
}
