// The host file system under the drives (inside the service): a drive's
// directory opened as its root, directories below it walked one component
// at a time without following symbolic links, and the visible entries of
// a directory (regular files and directories with valid 8.3 names).
#ifndef PLATFORM_DOSFS_HOSTFS_H
#define PLATFORM_DOSFS_HOSTFS_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/errors.h"

namespace vpc::dosimpl {

// A file descriptor closed when it goes out of scope, unless it is only
// borrowed (a drive's root, which the drive holds).
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    static Fd borrowed(int fd) {
        Fd f(fd);
        f.owned_ = false;
        return f;
    }
    Fd(Fd &&o) noexcept : owned_(o.owned_), fd_(o.release()) {}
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
    bool owned_ = true;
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

// The path of drive looked at without following a link (lstat): 0 or an
// errno. A look made with keep answers the next one for the same drive
// until one without keep takes it, or the attempt ends (forgetPathLook):
// within one attempt, whether the path holds an image and what medium it
// holds are one look at it.
int lookAtPath(int drive, struct stat *st, bool keep);
void forgetPathLook();
// Opens the host directory path, following symbolic links only when
// asked; -1 with errno.
int openHostDirectory(const char *path, bool followLinks);
// The drive holds fd (the directory st describes) as its root from now
// on; releaseRoot closes the one it holds.
void holdRoot(Drive *d, int fd, const struct stat &st);
void releaseRoot(Drive *d);

// The root of drive, checked for a medium (borrowed from the drive): a
// hard disk is the directory held since it was mapped, not ready once that
// is removed; a CD-ROM is the directory its path names, no disc when that
// is missing, empty or a symbolic link.
Outcome openRoot(int drive, bool write, Fd *out);
// The medium of drive is still there (a CD-ROM's root, not empty; a hard
// disk's root), as openRoot checks it, without keeping anything open.
Outcome checkMedium(int drive, bool write);
// Opens the directory dir (components from the root) of drive.
Outcome openDirectory(int drive, const std::vector<std::string> &dir, bool write, Fd *out);
// The same, from the root of drive that openRoot has given. Directories
// opened below the root (or below one held) are held open while the change
// notices keep them valid, and handed out borrowed.
Outcome openDirectoryFrom(int drive, int rootFd, const std::vector<std::string> &dir, bool write,
                          Fd *out);
// Opens dir/name (name may be null) beneath rootFd in one call, by the
// names exactly as given, when no component is a symbolic link; -1 with
// errno otherwise, and where the kernel cannot do it (the caller then
// walks the path by DOS names).
int openBeneath(int rootFd, const std::vector<std::string> &dir, const std::string *name,
                int flags);
// Calls fn with every name in the open directory, from its start; 0 or an
// errno.
template <class F> int readNames(int dirFd, F fn) {
    int copy = dup(dirFd);
    if (copy < 0) return errno;
    DIR *dir = fdopendir(copy);
    if (!dir) {
        int err = errno;
        close(copy);
        return err;
    }
    rewinddir(dir);
    errno = 0;
    while (struct dirent *e = readdir(dir)) {
        fn(static_cast<const char *>(e->d_name));
        errno = 0;
    }
    int err = errno;
    closedir(dir);
    return err;
}
// The visible entries of an open directory, sorted by DOS name, one per
// DOS name. 0 or an errno.
int listDirectory(int dirFd, std::vector<HostEntry> *out);
// The visible entry named dosName in an open directory. 0, ENOENT or an
// errno. Without hidden, out->attributes holds only the bits the mode
// gives (directory, read-only), and the extended attribute is not read.
// likelyAbsent (a name about to be created) looks among the directory's
// names before trying the name itself.
int lookupEntry(int dirFd, const std::string &dosName, HostEntry *out, bool hidden = true,
                bool likelyAbsent = false);

} // namespace vpc::dosimpl

#endif
