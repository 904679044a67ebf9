// A preloaded library for the tests of programs that write files: with
// KELD_FAIL_FSYNC set, every fsync fails with EIO, as on a file system
// that fails only when the data reaches the disk; without it, fsync is the
// C library's.
//
//   LD_PRELOAD=libkeld_failing_fsync.so KELD_FAIL_FSYNC=1 keldinst ...
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

extern "C" int fsync(int fd) {
    if (std::getenv("KELD_FAIL_FSYNC")) {
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    return real ? real(fd) : 0;
}
