// A read-only FUSE file system for the tests: a pass-through of a source
// directory whose reads never return more than 4096 bytes, as network
// file systems and user-space mounts may (direct I/O, so the kernel hands
// every short answer on to the reader). POSIX allows a read to come up
// short anywhere; ext4 and tmpfs never do, so the tests meet it here.
//
// With --stall-at BYTES, a read reaching past that offset waits until a
// file SOURCE.go appears beside the source: a copy held in the middle.
// With --size zero or --size half, every regular file shows a size of 0 or
// of half of what it holds (as procfs files and some user-space mounts
// show sizes that are not true), and reads all of it all the same.
// With --fixed-times, every entry shows the same times, whatever is done
// to it, as a file system with coarse times may show them.
// With --rewrite-at BYTES, the first read reaching past that offset first
// rewrites its file in the source, every byte from that offset on
// inverted: a file that changes between the first and the last piece of
// one read of its reader (mount with -o attr_timeout=0 for the reader to
// see the new times at once).
//
//   short_read_fs [--fixed-times] [--stall-at BYTES] [--size zero|half] [--rewrite-at BYTES]
//                 SOURCE MOUNTPOINT [FUSE OPTIONS]
//   (in the foreground)
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t MOST_PER_READ = 4096;
std::string source;
long long stallAt = -1;
enum class Sizes { True, Zero, Half } sizes = Sizes::True;
bool fixedTimes = false;
const time_t FIXED_TIME = 981173106; // 3 February 2001, 04:05:06 UTC
long long rewriteAt = -1;
bool rewritten = false;

std::string under(const char *path) {
    return source + path;
}

int getAttributes(const char *path, struct stat *st, struct fuse_file_info *) {
    if (lstat(under(path).c_str(), st) != 0) return -errno;
    if (S_ISREG(st->st_mode) && sizes != Sizes::True)
        st->st_size = sizes == Sizes::Zero ? 0 : st->st_size / 2;
    if (fixedTimes) st->st_atim = st->st_mtim = st->st_ctim = {FIXED_TIME, 0};
    return 0;
}

int readDirectory(const char *path, void *buf, fuse_fill_dir_t fill, off_t, struct fuse_file_info *,
                  enum fuse_readdir_flags) {
    DIR *dir = opendir(under(path).c_str());
    if (!dir) return -errno;
    while (struct dirent *e = readdir(dir))
        fill(buf, e->d_name, nullptr, 0, fuse_fill_dir_flags(0));
    closedir(dir);
    return 0;
}

int openFile(const char *path, struct fuse_file_info *fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    int fd = open(under(path).c_str(), O_RDONLY);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    fi->direct_io = 1;
    return 0;
}

// The source of path with every byte from rewriteAt on inverted, in place.
void rewrite(const char *path) {
    int fd = open(under(path).c_str(), O_RDWR);
    if (fd < 0) return;
    std::vector<char> bytes(1 << 16);
    for (off_t at = rewriteAt;;) {
        ssize_t n = pread(fd, bytes.data(), bytes.size(), at);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++)
            bytes[size_t(i)] = char(~bytes[size_t(i)]);
        if (pwrite(fd, bytes.data(), size_t(n), at) != n) break;
        at += n;
    }
    close(fd);
}

int readFile(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
    size = std::min(size, MOST_PER_READ);
    if (rewriteAt >= 0 && !rewritten && offset + (long long)size > rewriteAt) {
        rewritten = true;
        rewrite(path);
    }
    if (stallAt >= 0 && offset + (long long)size > stallAt) {
        struct stat st;
        while (stat((source + ".go").c_str(), &st) != 0)
            usleep(10000);
    }
    ssize_t n = pread(int(fi->fh), buf, std::min(size, MOST_PER_READ), offset);
    return n < 0 ? -errno : int(n);
}

int releaseFile(const char *, struct fuse_file_info *fi) {
    close(int(fi->fh));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bool bad = false;
    if (argc > 1 && std::strcmp(argv[1], "--fixed-times") == 0) {
        fixedTimes = true;
        argv[1] = argv[0];
        argv++;
        argc--;
    }
    while (argc > 2 && std::strncmp(argv[1], "--", 2) == 0) {
        if (std::strcmp(argv[1], "--stall-at") == 0)
            stallAt = std::atoll(argv[2]);
        else if (std::strcmp(argv[1], "--rewrite-at") == 0)
            rewriteAt = std::atoll(argv[2]);
        else if (std::strcmp(argv[1], "--size") == 0 && std::strcmp(argv[2], "zero") == 0)
            sizes = Sizes::Zero;
        else if (std::strcmp(argv[1], "--size") == 0 && std::strcmp(argv[2], "half") == 0)
            sizes = Sizes::Half;
        else
            bad = true;
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (bad || argc < 3) {
        std::fprintf(stderr, "usage: short_read_fs [--fixed-times] [--stall-at BYTES] "
                             "[--size zero|half] [--rewrite-at BYTES] SOURCE "
                             "MOUNTPOINT [FUSE OPTIONS]\n");
        return 2;
    }
    source = argv[1];
    struct fuse_operations ops;
    std::memset(&ops, 0, sizeof ops);
    ops.getattr = getAttributes;
    ops.readdir = readDirectory;
    ops.open = openFile;
    ops.read = readFile;
    ops.release = releaseFile;
    std::vector<char *> args{argv[0], argv[2], const_cast<char *>("-f"), const_cast<char *>("-s")};
    for (int i = 3; i < argc; i++)
        args.push_back(argv[i]);
    return fuse_main(int(args.size()), args.data(), &ops, nullptr);
}
