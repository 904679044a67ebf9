// The picture files: a temporary file renamed over the name, or to the
// first free number.
#include "frontend/pictures/picture_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/pictures/screenshot.h"
#include "frontend/process/end_signals.h"

namespace frontend {

namespace {

const int MAX_NUMBERED = 100000;

// The mode a new file of the program gets: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Holds off terminating signals while the temporary name changes hands,
// so that any file made is always one that a signal's handler removes.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set = endsignals::terminatingSet();
        sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  private:
    sigset_t before_;
};

// Where open with O_CREAT would create a file for a name that holds
// nothing: the name itself, or, for a symbolic link (or a chain of them)
// that leads nowhere, the name the last link gives, taken relative to that
// link's directory. False with errno ELOOP when the chain is longer than
// the host follows (a loop).
bool whereNothingIs(const std::string &name, std::string *target) {
    std::string at = name;
    for (int links = 0; links < 40; links++) {
        struct stat st;
        char to[PATH_MAX];
        ssize_t n;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
            (n = readlink(at.c_str(), to, sizeof to)) <= 0 || size_t(n) == sizeof to) {
            *target = at;
            return true;
        }
        size_t slash = at.rfind('/');
        if (to[0] == '/' || slash == std::string::npos)
            at.assign(to, size_t(n));
        else
            at = at.substr(0, slash + 1) + std::string(to, size_t(n));
    }
    errno = ELOOP;
    return false;
}

// The directory part of a name ("dir/"), as a message names it: "dir",
// "/" or "." for none.
std::string directoryName(const std::string &dir) {
    size_t end = dir.find_last_not_of('/');
    if (end == std::string::npos) return dir.empty() ? "." : "/";
    return dir.substr(0, end + 1);
}

} // namespace

PictureFile::~PictureFile() {
    discard();
}

void PictureFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (temp_.empty()) return;
    SignalsHeld held;
    unlink(temp_.c_str());
    endsignals::removeOnDeath("");
    temp_.clear();
}

bool PictureFile::open(const std::string &name, std::string *error) {
    name_ = target_ = name;
    struct stat st;
    bool exists = stat(name.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // Opened without waiting: the open of a pipe that nothing reads
        // would wait until something does, perhaps for ever.
        fd_ = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            *error = name + ": " +
                     (errno == ENXIO && S_ISFIFO(st.st_mode) ? "nothing reads this pipe"
                                                             : std::strerror(errno));
            return false;
        }
        // Written as any file: a reader that takes its time is waited for.
        int flags = fcntl(fd_, F_GETFL);
        if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            *error = name + ": " + std::strerror(errno);
            close(fd_);
            fd_ = -1;
            return false;
        }
        return true;
    }
    char real[PATH_MAX];
    if (exists && realpath(name.c_str(), real)) target_ = real;
    if (!exists && !whereNothingIs(name, &target_)) {
        *error = name + ": " + std::strerror(errno);
        return false;
    }
    size_t slash = target_.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The picture takes the place of the old file with its read and write
    // permissions (never set-user or set-group bits; the owner is the
    // user who writes it).
    return makeTemporary(dir, base, exists ? (st.st_mode & 0777) : newFileMode(), error);
}

bool PictureFile::openNumbered(const std::string &dir, std::string *error) {
    name_ = target_ = dir;
    numbered_ = true;
    return makeTemporary(dir + "/", "keldinst.png", newFileMode() & 0644, error);
}

bool PictureFile::makeTemporary(const std::string &dir, const std::string &base, mode_t mode,
                                std::string *error) {
    std::string pattern = dir + "." + base + ".XXXXXX";
    SignalsHeld held;
    fd_ = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd_ < 0) {
        *error = directoryName(dir) + ": " + std::strerror(errno);
        return false;
    }
    temp_ = pattern;
    endsignals::removeOnDeath(temp_);
    if (fchmod(fd_, mode) != 0) {
        *error = name_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PictureFile::placeOver(std::string *why) {
    SignalsHeld held;
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    endsignals::removeOnDeath("");
    temp_.clear();
    return true;
}

bool PictureFile::placeNumbered(std::string *why) {
    for (int n = 1; n <= MAX_NUMBERED; n++) {
        std::string name = name_ + "/keldinst-" + std::to_string(n) + ".png";
        SignalsHeld held;
        int r = renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) {
            // A file system without the flag (NFS): a hard link, like the
            // flag, never takes a name that already exists.
            r = link(temp_.c_str(), name.c_str());
            if (r == 0) unlink(temp_.c_str());
        }
        if (r == 0) {
            target_ = name;
            endsignals::removeOnDeath("");
            temp_.clear();
            return true;
        }
        if (errno != EEXIST) {
            *why = std::strerror(errno);
            return false;
        }
    }
    *why = "no free name keldinst-N.png";
    return false;
}

bool PictureFile::write(const vpc::ScreenView &view, std::string *error) {
    FILE *out = fdopen(fd_, "wb");
    if (out == nullptr) {
        *error = name_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    fd_ = -1; // the stream owns the descriptor now
    std::string why;
    bool ok = writeScreenshot(view, out, &why);
    if (ok && std::fflush(out) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    // The picture is on the disk before it replaces anything, so a file
    // system that fails only at write-back reports it here.
    if (ok && !temp_.empty() && fsync(fileno(out)) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(out) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok && !temp_.empty()) ok = numbered_ ? placeNumbered(&why) : placeOver(&why);
    if (!ok) {
        *error = name_ + ": " + why;
        discard();
    }
    return ok;
}

} // namespace frontend
