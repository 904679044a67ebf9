// Read-outs of the DOS file service, over its names and its drive table.
#include "platform/dosfs/dos_probe.h"

#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/names.h"

namespace vpc {

// The inner table is indexed after a check against the public count, so the two must agree; a
// change to one alone stops the build.
static_assert(DOS_DRIVE_COUNT == dosimpl::DRIVE_COUNT);
static_assert(DOS_CURRENT_DIR_MAX == dosimpl::CURRENT_DIR_MAX);

// *out is filled only once the parse has succeeded, so a refused path leaves the caller's struct
// as it was.
bool probeDosPath(const char *path, ProbedDosPath *out) {
    dosimpl::DosPath p;
    if (dosimpl::parsePath(path, &p) != 0) return false;
    out->drive = p.drive;
    out->dir = p.dir;
    out->last = p.last;
    return true;
}

std::string joinDosNames(const std::vector<std::string> &names) {
    return dosimpl::joinNames(names, names.size());
}

bool driveMapped(int drive) {
    // The range test comes first: -1 or 26 gives false without touching the table.
    return drive >= 0 && drive < DOS_DRIVE_COUNT && dosimpl::driveTable.drives[drive].mapped;
}

std::string driveHostDir(int drive) {
    return driveMapped(drive) ? dosimpl::driveTable.drives[drive].hostDir : std::string();
}

bool isKeptDosName(const std::string &name) {
    return dosimpl::canonicalName(name, false) == name;
}

} // namespace vpc
