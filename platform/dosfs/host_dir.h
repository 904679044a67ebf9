// The host's directories at the lowest level (inside the service): a file
// descriptor closed when it goes out of scope, and the names of an open
// directory read in order.
#ifndef PLATFORM_DOSFS_HOST_DIR_H
#define PLATFORM_DOSFS_HOST_DIR_H

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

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
    Fd &operator=(Fd &&o) noexcept {
        if (this != &o) {
            if (fd_ >= 0 && owned_) close(fd_);
            owned_ = o.owned_;
            fd_ = o.release();
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd_ >= 0 && owned_) close(fd_);
    }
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
} // namespace vpc::dosimpl

#endif
