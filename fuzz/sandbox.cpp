// Host-side helpers of the fuzzers.
#include "fuzz/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/dosfs/attributes.h"
#include "testkit/files.h"

namespace fuzz {

namespace {

// Shared by the two functions below: setFailureContext replaces it, and invariantFailed prints it.
// It is empty until the first call, so a failure before that shows no input.
std::string failureContext;

// Creating entries in a directory needs both write and search permission. An unset or empty
// variable counts as unusable, so baseDir falls through to its next choice.
bool usableDir(const char *dir) {
    return dir != nullptr && *dir != 0 && access(dir, W_OK | X_OK) == 0;
}

std::string baseDir() {
    const char *own = std::getenv("KELD_FUZZ_TMP");
    if (usableDir(own)) return own;
    if (usableDir("/dev/shm")) return "/dev/shm";
    const char *tmp = std::getenv("TMPDIR");
    if (usableDir(tmp)) return tmp;
    return "/tmp";
}

uint64_t fnv1a(const std::vector<uint8_t> &data) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : data)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Records every entry below root/relative in out, keyed by its path from root: "KELD" found under
// "hd" becomes "hd/KELD". The root itself gets no entry. Names are collected and the stream closed
// before any recursion, so depth does not add open descriptors.
void walk(const std::string &root, const std::string &relative, Snapshot *out) {
    std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    for (const std::string &name : names) {
        std::string rel = relative.empty() ? name : relative + "/" + name;
        std::string full = root + "/" + rel;
        struct stat st;
        // lstat describes a symbolic link itself rather than its target; an entry that is gone by
        // now is skipped.
        if (lstat(full.c_str(), &st) != 0) continue;
        EntryState s;
        s.mode = st.st_mode & 07777;
        char value[64];
        // The value comes back without a terminating zero, so its length is taken from n. A
        // negative n, as for an entry without the attribute, leaves dosAttrib empty.
        ssize_t n = lgetxattr(full.c_str(), vpc::DOS_ATTRIBUTE_XATTR, value, sizeof value);
        if (n > 0) s.dosAttrib.assign(value, size_t(n));
        if (S_ISREG(st.st_mode)) {
            s.type = 'f';
            s.size = uint64_t(st.st_size);
            s.hash = fnv1a(readHostFile(full));
        } else if (S_ISDIR(st.st_mode)) {
            s.type = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            s.type = 'l';
            char target[4096];
            ssize_t len = readlink(full.c_str(), target, sizeof target);
            if (len > 0) s.link.assign(target, size_t(len));
        }
        (*out)[rel] = s;
        // A link to a directory has type 'l' and is not entered, so the walk cannot leave root or
        // loop through links.
        if (s.type == 'd') walk(root, rel, out);
    }
}

} // namespace

void setFailureContext(const std::string &context) {
    failureContext = context;
}

void invariantFailed(const std::string &what) {
    std::fprintf(stderr, "\n==== invariant broken: %s\n==== input: %s\n", what.c_str(),
                 failureContext.c_str());
    std::fflush(stderr);
    // abort runs neither destructors nor atexit handlers, so the sandbox directory stays on disk
    // until removeAbandoned finds it in a later process.
    std::abort();
}

// Sandboxes of fuzzers that died without removing theirs (a crash ends a
// fuzzer at once): "keld-TAG-PID.XXXXXX" of a process no longer there.
void removeAbandoned(const std::string &base, const std::string &tag) {
    std::string prefix = "keld-" + tag + "-";
    DIR *d = opendir(base.c_str());
    if (d == nullptr) return;
    std::vector<std::string> stale;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind(prefix, 0) != 0) continue;
        // strtol stops at the dot: "keld-program-1234.XXXXXX" gives 1234. A name without digits
        // here gives 0, which the test below rejects, since kill with pid 0 would address the
        // caller's own process group.
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 only asks whether the process exists. Failure with EPERM means it exists under
        // another user, so ESRCH alone marks a directory as stale.
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
    }
    closedir(d);
    std::error_code ec;
    for (const std::string &name : stale)
        std::filesystem::remove_all(base + "/" + name, ec);
}

Sandbox::Sandbox(const char *tag) {
    std::string base = baseDir();
    removeAbandoned(base, tag);
    std::string prefix = "keld-" + std::string(tag) + "-" + std::to_string(getpid());
    root_ = testkit::makeTempDir(prefix, base);
    if (root_.empty()) {
        std::perror((base + "/" + prefix).c_str());
        std::abort();
    }
}

Sandbox::~Sandbox() {
    testkit::removeTree(root_);
}

void Sandbox::clear() {
    std::error_code ec;
    for (auto &entry : std::filesystem::directory_iterator(root_, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

Snapshot takeSnapshot(const std::string &root) {
    Snapshot s;
    walk(root, "", &s);
    return s;
}

// The first pass finds removed and changed entries, the second those only in after. An entry that
// turned from file to directory is reported once, as changed, because type is part of the compared
// state.
std::string compareSnapshots(const Snapshot &before, const Snapshot &after,
                             const std::function<bool(const std::string &)> &mayChange) {
    std::string report;
    for (const auto &[path, state] : before) {
        if (mayChange(path)) continue;
        auto it = after.find(path);
        if (it == after.end())
            report += "removed: " + path + "\n";
        else if (!(it->second == state))
            report += "changed: " + path + "\n";
    }
    for (const auto &[path, state] : after)
        if (!mayChange(path) && before.find(path) == before.end())
            report += "added: " + path + "\n";
    return report;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readHostFile(const std::string &path) {
    std::vector<uint8_t> data;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) data.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    // Drops the unread tail when reading ended before the size fstat gave.
    data.resize(got);
    close(fd);
    return data;
}

void writeHostFile(const std::string &path, const std::vector<uint8_t> &data) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) invariantFailed("cannot write " + path);
    size_t put = 0;
    while (put < data.size()) {
        ssize_t n = write(fd, data.data() + put, data.size() - put);
        if (n <= 0) break;
        put += size_t(n);
    }
    close(fd);
}

int openFdCount() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    // With descriptors 0, 1 and 2 open, the listing also shows the stream's own: 4 entries, result
    // 3.
    return n - 1; // the directory stream's own descriptor
}

} // namespace fuzz
