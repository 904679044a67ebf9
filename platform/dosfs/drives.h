// Drive letters of the virtual PC mapped to host directories, for the DOS
// file service. Mappings outlive powerOn; the service's own state (open
// files, current directories, current drive) is reset by dosServiceReset.
#ifndef PLATFORM_DOSFS_DRIVES_H
#define PLATFORM_DOSFS_DRIVES_H

#include <string>

namespace vpc {

enum class DriveKind {
    FixedDisk, // read and write
    CdRom,     // read-only, removable: a missing or empty directory is "no disc"
};

// Maps letter (A-Z, either case) to hostDir. false, with a one-line reason
// in *error, when the letter or directory cannot be used.
bool mapDrive(char letter, const std::string &hostDir, DriveKind kind, std::string *error);
// Resets the service (dosServiceReset) and unmaps every letter: the
// service as the process began.
void unmapAllDrives();
// The drive current at power-on (default: the first fixed disk, else A).
void setStartDrive(char letter);

// Whether the service keeps the names of the directories it uses, exact
// through the kernel's change notices (on unless turned off). Off, every
// lookup reads its directory, as on file systems whose changes may come
// from elsewhere. Like the mappings, the setting outlives powerOn.
void useChangeNotices(bool on);

// Gives back the disk space reserved ahead of what is written in every
// file being written as a copy (each is cut to its own size). Safe to call
// from a signal handler, as the program ends by a signal: the files stay
// open and go on as before. The service calls it at exit by itself.
void releaseReservedSpace();

// Puts every module of the service back to its start, the mappings and
// the setting of change notices kept: closes every file, ends every
// search, forgets the kept names and clears the faults, puts each drive's
// current directory back at its root and selects the start drive. Called
// at power-on and power-off (platform/pc).
void dosServiceReset();

} // namespace vpc

#endif
