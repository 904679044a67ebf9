// Read-outs of the DOS file service for tests and the fuzzers: how the
// service parses a DOS path, which host directory a drive stands for, and
// whether a name is one it keeps. Callers outside the service ask here
// instead of including the headers inside it.
#ifndef PLATFORM_DOSFS_DOS_PROBE_H
#define PLATFORM_DOSFS_DOS_PROBE_H

#include <cstddef>
#include <string>
#include <vector>

namespace vpc {

const int DOS_DRIVE_COUNT = 26;        // A to Z, drive 0 is A
const size_t DOS_CURRENT_DIR_MAX = 63; // characters; 64 bytes with the terminator

// A DOS path as the service reads it against the current drive and
// directories.
struct ProbedDosPath {
    int drive = 0;                // 0 is A
    std::vector<std::string> dir; // the directory's components from the root, folded
    std::string last;             // the final component as written, upper case
};
// false for a path the service refuses (bad drive, bad component, ".."
// above the root, too long).
bool probeDosPath(const char *path, ProbedDosPath *out);
// The components joined by backslashes, as the service records a directory.
std::string joinDosNames(const std::vector<std::string> &names);

// Whether drive (0 is A) is mapped, and its host directory (absolute;
// empty when it is not mapped).
bool driveMapped(int drive);
std::string driveHostDir(int drive);

// Whether name is an 8.3 name in the form the service keeps (upper case,
// no wildcards).
bool isKeptDosName(const std::string &name);

} // namespace vpc

#endif
