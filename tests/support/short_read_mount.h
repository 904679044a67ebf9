// The short-read FUSE file system of the tests (short_read_fs) mounted
// for a test: a pass-through of a source directory whose reads return at
// most 4096 bytes, optionally stalled past an offset until released or
// showing sizes that are not true. As
// root it mounts; elsewhere why() says what kept it from mounting, for the
// test's skip.
#ifndef TESTS_SUPPORT_SHORT_READ_MOUNT_H
#define TESTS_SUPPORT_SHORT_READ_MOUNT_H

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace short_read {

#ifdef KELD_SHORT_READ_FS
inline const char *const shortReadFs = KELD_SHORT_READ_FS;
#else
inline const char *const shortReadFs = nullptr;
#endif

inline void pause(long ms) {
    struct timespec t = {0, ms * 1000000L};
    nanosleep(&t, nullptr);
}

// The short-read file system over source, mounted at mountPoint while it
// lives; why() says what kept it from mounting.
class ShortReadMount {
  public:
    // options: FUSE's -o options, or null; stallAt: reads reaching past
    // that offset wait until the file go appears beside source (-1: none);
    // sizes: "zero" or "half", the size every file shows, or null (true);
    // fixedTimes: every entry shows the same times, whatever is done to it;
    // rewriteAt: the first read reaching past that offset inverts its
    // file's bytes from there on first (-1: none).
    ShortReadMount(const std::string &source, const std::string &mountPoint,
                   const char *options = nullptr, long long stallAt = -1,
                   const char *sizes = nullptr, bool fixedTimes = false, long long rewriteAt = -1)
        : at_(mountPoint) {
        if (!shortReadFs) {
            why_ = "built without libfuse3";
            return;
        }
        int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            why_ = std::string("/dev/fuse: ") + std::strerror(errno);
            return;
        }
        close(fuse);
        struct stat parent;
        if (stat(std::filesystem::path(at_).parent_path().c_str(), &parent) != 0) {
            why_ = "no directory above the mount point";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDOUT_FILENO);
            std::vector<std::string> args{shortReadFs};
            if (fixedTimes) args.push_back("--fixed-times");
            if (stallAt >= 0) {
                args.push_back("--stall-at");
                args.push_back(std::to_string(stallAt));
            }
            if (sizes) {
                args.push_back("--size");
                args.push_back(sizes);
            }
            if (rewriteAt >= 0) {
                args.push_back("--rewrite-at");
                args.push_back(std::to_string(rewriteAt));
            }
            args.push_back(source);
            args.push_back(at_);
            if (options) {
                args.push_back("-o");
                args.push_back(options);
            }
            std::vector<char *> argv;
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(shortReadFs, argv.data());
            _exit(127);
        }
        // Mounted once the mount point is on another device; at most 10 s.
        for (int i = 0; i < 1000; i++) {
            struct stat st;
            if (stat(at_.c_str(), &st) == 0 && st.st_dev != parent.st_dev) {
                mounted_ = true;
                return;
            }
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_ = "the FUSE file system would not mount (as root it can; see its stderr)";
                return;
            }
            pause(10);
        }
        why_ = "the FUSE file system did not mount within 10 s";
    }
    ~ShortReadMount() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
        if (pid_ <= 0) return;
        int status;
        for (int i = 0; i < 500; i++) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return;
            pause(10);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    ShortReadMount(const ShortReadMount &) = delete;
    ShortReadMount &operator=(const ShortReadMount &) = delete;
    bool mounted() const { return mounted_; }
    const std::string &why() const { return why_; }

  private:
    std::string at_;
    std::string why_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};

} // namespace short_read

#endif
