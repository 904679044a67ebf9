// The DOS file service's shared state and helpers (inside the service
// only): the drive table, DOS names and paths, the host file system walk,
// and the outcome of one attempt with its critical-error retry loop.
#ifndef PLATFORM_HOST_DOS_STATE_H
#define PLATFORM_HOST_DOS_STATE_H

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/drives.h"
#include "platform/host/faults.h"

namespace vpc::dosimpl {

const int DRIVE_COUNT = 26;
const size_t CURRENT_DIR_MAX = 63; // characters; 64 bytes with the terminator
const size_t PATH_INPUT_MAX = 127; // characters of a path a call accepts
const int16_t DOSERR_INVALID_ACCESS = 0x0C;

struct Drive {
    bool mapped = false;
    DriveKind kind = DriveKind::FixedDisk;
    std::string hostDir;          // absolute
    std::vector<std::string> cwd; // DOS names, upper case, from the root
    // A CD-ROM's root as last found with a disc in it.
    bool rootSeen = false;
    struct stat rootState {};
};

extern Drive drives[DRIVE_COUNT];
extern int currentDrive;

// ---- names and paths (dos_names.cpp)

// A DOS name as the program writes it: 1-8 characters, optionally a dot
// and 1-3 more; wildcards '*' and '?' only when allowed. Returns the
// canonical upper-case form, or "" when the name is not valid.
std::string canonicalName(const std::string &name, bool allowWildcards);
// The DOS name of a host entry, "" when the host name is not a valid 8.3
// name (such entries stay invisible).
std::string dosNameOfHost(const char *hostName);
// Matches name (an entry name, "." and ".." included) against pattern
// the way DOS does, field by field of the 8+3 form.
bool matchPattern(const std::string &pattern, const std::string &name);

struct DosPath {
    int drive = 0;
    std::vector<std::string> dir; // folded directory components
    std::string last;             // the final component as written, upper case
    bool trailingSeparator = false;
};
// Parses path against the current drive and directories: drive letter,
// absolute or relative, "." and "..". 0, or DOSERR_PATH_NOT_FOUND for an
// unusable path (bad drive, bad component, ".." above the root, too long).
int16_t parsePath(const char *path, DosPath *out);
std::string joinNames(const std::vector<std::string> &names, size_t count);

// ---- outcomes and critical errors (dos_errors.cpp)

struct Outcome {
    int16_t error = 0;     // DOS error code when not critical
    bool critical = false; // a critical error with code, raised through 24h
    uint8_t code = 0;
    bool write = false;
};
inline Outcome success() {
    return Outcome{};
}
inline Outcome failure(int16_t error) {
    return Outcome{error, false, 0, false};
}
inline Outcome criticalError(uint8_t code, bool write) {
    return Outcome{0, true, code, write};
}
// The outcome of a host errno; notFound is the DOS code for a missing entry.
Outcome fromErrno(int err, bool write, int16_t notFound);

// Start of every DOS call: delivery point and a waiting Ctrl-C.
void enterCall();
// Raises 24h for a critical error on drive; true when the answer is Retry.
bool askRetry(int drive, const Outcome &o);
// Counts an attempt of op on drive; when an injected fault hits it, true
// with its kind in *kind.
bool takeFault(FaultOp op, int drive, FaultKind *kind);
// The outcome an injected fault gives op.
Outcome faultOutcome(FaultKind kind, FaultOp op);
void faultsReset();

// Runs attempt until it does not end in a critical error answered Retry.
template <class F> int16_t withRetry(int drive, F attempt) {
    for (;;) {
        Outcome o = attempt();
        if (!o.critical) return o.error;
        if (!askRetry(drive, o)) return DOSERR_FAIL_ON_INT24;
    }
}

// ---- host file system (dos_hostfs.cpp)

// A file descriptor closed when it goes out of scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd &&o) noexcept : fd_(o.release()) {}
    Fd &operator=(Fd &&o) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd();
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

struct HostEntry {
    std::string host; // the name on the host
    std::string dos;  // its DOS name
    bool directory = false;
    uint8_t attributes = 0; // DOS attributes
    uint32_t sizeBytes = 0;
    uint16_t time = 0, date = 0; // DOS encoding of the modification time
};

// The root of drive, checked for a medium: a missing root (or an empty
// one on a CD-ROM) is "drive not ready".
Outcome openRoot(int drive, bool write, Fd *out);
// The medium of drive is still there (a CD-ROM's root, not empty; a hard
// disk's root), as openRoot checks it, without keeping anything open.
Outcome checkMedium(int drive, bool write);
// Opens the directory dir (components from the root) of drive.
Outcome openDirectory(int drive, const std::vector<std::string> &dir, bool write, Fd *out);
// The visible entries of an open directory, sorted by DOS name, one per
// DOS name. 0 or an errno.
int listDirectory(int dirFd, std::vector<HostEntry> *out);
// The visible entry named dosName in an open directory. 0, ENOENT or an
// errno. Without hidden, out->attributes holds only the bits the mode
// gives (directory, read-only), and the extended attribute is not read.
int lookupEntry(int dirFd, const std::string &dosName, HostEntry *out, bool hidden = true);
// The DOS attributes of the host entry name in dirFd, from its mode.
uint8_t hostAttributes(int dirFd, const char *name, uint32_t mode);

// ---- names in directories (dos_dircache.cpp)

// The host names in an open directory that show as dosName, in byte order.
// The names of recently used directories are kept and kept exact through
// the kernel's change notices. 0 or an errno.
int hostSpellings(int dirFd, const std::string &dosName, std::vector<std::string> *out);
// The number of entries (but . and ..) of the directory st describes when
// its names are kept; -1 when they are not.
long cachedEntryCount(const struct stat &st);
// A new DOS call (or a retry) begins: changes made meanwhile count now.
void dirCacheNewCall();
void dirCacheReset(); // forgets every directory and closes the notices

// ---- files and searches

void filesReset();    // dos_files.cpp: closes every handle
void searchesReset(); // dos_find.cpp

} // namespace vpc::dosimpl

#endif
