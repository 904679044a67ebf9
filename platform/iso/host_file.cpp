// Opening a host file without hanging on a FIFO or a device, waiting for a
// lease as any reader does.
#include "platform/iso/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vpc::iso {

int openWithoutHanging(int dirFd, const char *name, int flags) {
    int fd = openat(dirFd, name, flags | O_NONBLOCK);
    if (fd >= 0 || errno != EWOULDBLOCK) return fd;
    int path = openat(dirFd, name, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW));
    if (path < 0) return -1;
    struct stat st;
    if (fstat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(path);
        errno = EWOULDBLOCK; // what the open answered
        return -1;
    }
    // The link in /proc is the file itself: O_NOFOLLOW would refuse it.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", path);
    do
        fd = open(self, flags & ~(O_NONBLOCK | O_NOFOLLOW));
    while (fd < 0 && errno == EINTR);
    int err = errno;
    close(path);
    errno = err;
    return fd;
}

} // namespace vpc::iso
