// DOS attributes on the host: read-only from the permission bits, hidden,
// system and archive from an extended attribute.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/api/dos.h"
#include "platform/dosfs/attributes.h"

namespace vpc {

const char *const DOS_ATTRIBUTE_XATTR = "user.dos.attrib";

namespace dosimpl {

namespace {

const uint8_t XATTR_BITS = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;

// getxattrat (Linux 6.13) reads an extended attribute of a name beneath an
// open directory in one lookup; the headers of older systems lack it.
#if defined(SYS_getxattrat)
const long GETXATTRAT = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__)
const long GETXATTRAT = 464;
#else
const long GETXATTRAT = -1;
#endif

struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

struct AttributesState {
    bool getxattratRefused = GETXATTRAT < 0;
};
AttributesState state;

// The extended attribute attr of name under the open directory dirFd, not
// following a link in the last step: its length, or -1 with errno.
ssize_t entryXattr(int dirFd, const char *name, const char *attr, char *value, size_t size) {
    if (!state.getxattratRefused) {
        XattrArgs args{reinterpret_cast<uintptr_t>(value), uint32_t(size), 0};
        long n = syscall(GETXATTRAT, dirFd, name, AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
        state.getxattratRefused = true; // an older kernel, or a filter refusing it
    }
    char path[64 + NAME_MAX];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dirFd, name);
    return lgetxattr(path, attr, value, size);
}

} // namespace

uint8_t modeAttributes(uint32_t mode) {
    if (S_ISDIR(mode)) return ATTR_DIRECTORY;
    return (mode & S_IWUSR) ? 0 : ATTR_READONLY;
}

uint8_t hostAttributes(int dirFd, const char *name, uint32_t mode) {
    uint8_t attrs = modeAttributes(mode);
    char value[32];
    ssize_t n = entryXattr(dirFd, name, DOS_ATTRIBUTE_XATTR, value, sizeof value - 1);
    if (n > 0) {
        value[n] = 0;
        char *end = nullptr;
        long v = std::strtol(value, &end, 0);
        if (end != value && v >= 0) attrs |= uint8_t(v) & XATTR_BITS;
    }
    return attrs;
}

void setFileAttributes(int fd, uint8_t attrs) {
    uint8_t bits = attrs & XATTR_BITS;
    if (!bits) return;
    char value[8];
    std::snprintf(value, sizeof value, "0x%02X", bits);
    fsetxattr(fd, DOS_ATTRIBUTE_XATTR, value, 4, 0);
}

void attributesReset() {
    state = AttributesState{};
}

} // namespace dosimpl

namespace {

// A path that reaches the very object open as fd, never whatever its name
// names now. chmod and setxattr through it change that object, even where
// fd is an O_PATH descriptor, which fchmod and fsetxattr refuse.
std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

bool setHostAttributes(const std::string &hostPath, uint8_t attrs, std::string *error,
                       bool *unsupported) {
    if (unsupported) *unsupported = false;
    auto fail = [&](const char *reason) {
        if (error) *error = hostPath + ": " + reason;
        return false;
    };
    // O_PATH with O_NOFOLLOW opens a symbolic link as itself, so a link
    // shows in the mode of what was opened, and the changes below reach
    // that same object even if the name is replaced meanwhile. O_PATH
    // reads nothing, so a FIFO, a device or a file under a lease is not
    // really opened: the open neither blocks nor breaks a lease.
    int fd = open(hostPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return fail(std::strerror(err));
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        close(fd);
        return fail(S_ISLNK(st.st_mode) ? "a symbolic link (not followed)"
                                        : "not a regular file or directory");
    }
    std::string self = descriptorPath(fd);
    int rc = 0;
    if (!S_ISDIR(st.st_mode)) {
        mode_t mode = st.st_mode & 07777;
        mode = (attrs & ATTR_READONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
        rc = chmod(self.c_str(), mode);
    }
    uint8_t bits = attrs & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE);
    if (rc == 0) {
        if (bits) {
            char value[8];
            std::snprintf(value, sizeof value, "0x%02X", bits);
            rc = setxattr(self.c_str(), DOS_ATTRIBUTE_XATTR, value, std::strlen(value), 0);
        } else {
            rc = removexattr(self.c_str(), DOS_ATTRIBUTE_XATTR);
            if (rc != 0 && errno == ENODATA) rc = 0;
        }
        if (rc != 0 && unsupported) *unsupported = errno == ENOTSUP || errno == EOPNOTSUPP;
    }
    int err = errno;
    close(fd);
    return rc == 0 || fail(std::strerror(err));
}

} // namespace vpc
