// Opening a host file without hanging, for the image reader and the DOS
// file service.
#ifndef PLATFORM_ISO_HOST_FILE_H
#define PLATFORM_ISO_HOST_FILE_H

namespace vpc::iso {

// openat(dirFd, name, flags), which never hangs on what is not a regular
// file: it opens with O_NONBLOCK, so that a FIFO with no writer or a
// device opens, or fails, at once. A regular file under a lease (another
// process's claim on it, which an open asks the holder to give up) answers
// that with EWOULDBLOCK; it is then opened again without O_NONBLOCK,
// waiting as any reader does until the holder gives the lease up, at most
// the kernel's lease-break-time. That open goes through /proc/self/fd of a
// descriptor of the same file taken with O_PATH, which opens nothing and
// waits for nothing: whatever is put at name meanwhile is not what opens.
// The descriptor, or -1 with errno; it may be left O_NONBLOCK, which a
// regular file's reads ignore.
int openWithoutHanging(int dirFd, const char *name, int flags);

} // namespace vpc::iso

#endif
