// Opening, checking and reading an image. The file is opened once, read
// only, and its blocks are read through that same open file (a sector
// source), so a file put at the same path later is another disc and not
// this one changed.
#include <cdio/iso9660.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/iso/host_file.h"
#include "platform/iso/iso_image.h"
#include "platform/iso/iso_records.h"
#include "platform/iso/sector_source.h"

namespace vpc::iso {

namespace {

// Directories kept decoded, and their entries in all: a damaged image may
// point many records at large directories.
const size_t DIRECTORIES_KEPT = 64;
const size_t ENTRIES_KEPT = 1 << 18;
const uint32_t DESCRIPTOR_BLOCK = 16; // the primary volume descriptor follows the system area

bool sameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool earlier(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The clock that a file's times are taken from, to the tick.
struct timespec fileClock() {
    struct timespec t {};
    clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return t;
}

const uint64_t FNV_OFFSET = 14695981039346656037ull;
const uint64_t FNV_PRIME = 1099511628211ull;

} // namespace

struct IsoImage::Handle {
    std::unique_ptr<SectorSource> source;
};

bool sameHostFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

namespace {

// Opens the image (or drive) at path read-only without hanging on it.
// Without followLinks a symbolic link anywhere in the path, not only its
// last part, is refused with ELOOP, as a folder disc's path is: the path is
// resolved once with no links to what it names, and that is opened.
int openImagePath(const std::string &path, bool followLinks) {
    const int flags = O_RDONLY | O_CLOEXEC;
    if (followLinks) return openWithoutHanging(AT_FDCWD, path.c_str(), flags);
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = uint64_t(O_PATH | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    long at = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    // Without openat2 (an old kernel, or a filter refusing it): at least
    // the last part is no link.
    if (at < 0 && (errno == ENOSYS || errno == EPERM))
        at = ::open(path.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    if (at < 0) return -1;
    struct stat st;
    if (fstat(int(at), &st) != 0 || S_ISLNK(st.st_mode)) {
        close(int(at));
        errno = ELOOP;
        return -1;
    }
    // The link in /proc is what the path named, whatever is put there now.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", int(at));
    int fd = openWithoutHanging(AT_FDCWD, self, flags);
    int err = errno;
    close(int(at));
    errno = err;
    return fd;
}

} // namespace

std::shared_ptr<IsoImage> IsoImage::open(const std::string &path, IsoError *error, std::string *why,
                                         bool followLinks) {
    auto fail = [&](IsoError e, const char *reason) {
        if (error) *error = e;
        if (why) *why = reason;
        return std::shared_ptr<IsoImage>();
    };
    std::shared_ptr<IsoImage> image(new IsoImage);
    image->handle_ = new Handle;
    int fd = openImagePath(path, followLinks);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return fail(IsoError::NotFound, "not found");
        return fail(IsoError::Io, std::strerror(errno));
    }
    struct timespec clock = fileClock();
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return fail(IsoError::Io, std::strerror(err));
    }
    bool device = S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !device) {
        close(fd);
        return fail(IsoError::NotAnImage, "not a directory or an ISO 9660 image");
    }
    // O_NONBLOCK only kept a FIFO from blocking the open; a drive's
    // questions want it kept.
    if (!device) fcntl(fd, F_SETFL, 0);
    IsoError e = IsoError::None;
    const char *reason = "";
    image->handle_->source = openSectorSource(fd, path, st, &e, &reason);
    if (!image->handle_->source) return fail(e, reason);
    SectorSource &source = *image->handle_->source;
    image->fileBlocks_ = source.blocks();
    // A source that is no ISO file holds its data in a track: one too
    // short for a volume is a damaged one.
    bool isoFile = S_ISREG(st.st_mode) && !isCdioImageName(path);
    IsoError unread = isoFile ? IsoError::NotAnImage : IsoError::Damaged;
    uint8_t block[ISO_BLOCKSIZE];
    if (image->fileBlocks_ <= DESCRIPTOR_BLOCK || !source.read(DESCRIPTOR_BLOCK, 1, block))
        return fail(unread, "not an ISO 9660 image (no primary volume)");
    iso9660_pvd_t pvd;
    std::memcpy(&pvd, block, sizeof pvd);
    if (pvd.type != ISO_VD_PRIMARY || std::memcmp(pvd.id, ISO_STANDARD_ID, 5) != 0)
        return fail(IsoError::NotAnImage, "not an ISO 9660 image (no primary volume)");
    if (uint16_t(block[offsetof(iso9660_pvd_t, logical_block_size)] |
                 block[offsetof(iso9660_pvd_t, logical_block_size) + 1] << 8) != ISO_BLOCKSIZE)
        return fail(IsoError::NotAnImage, "ISO 9660 image with blocks other than 2048 bytes");
    const uint8_t *rootRecord = block + offsetof(iso9660_pvd_t, root_directory_record);
    size_t available = sizeof pvd - offsetof(iso9660_pvd_t, root_directory_record);
    if (decodeRootRecord(rootRecord, available, &image->root_) != IsoError::None)
        return fail(IsoError::Damaged, "damaged ISO 9660 image (root directory record)");
    if (image->readMark(&image->mark_) != IsoError::None)
        return fail(IsoError::Io, "the volume descriptor cannot be read");
    image->keepState(st, clock);
    if (error) *error = IsoError::None;
    return image;
}

IsoError IsoImage::readMark(uint64_t *out) const {
    uint8_t block[ISO_BLOCKSIZE];
    uint64_t sum = FNV_OFFSET;
    for (uint64_t b : {uint64_t(DESCRIPTOR_BLOCK), uint64_t(root_.block)}) {
        // A root beyond the end of the source is damage, found when listed.
        if (b >= fileBlocks_) continue;
        if (!handle_->source->read(b, 1, block)) return IsoError::Io;
        for (uint8_t c : block)
            sum = (sum ^ c) * FNV_PRIME;
    }
    *out = sum;
    return IsoError::None;
}

// A change made after clockBefore gets times from then on, so it shows in
// times that are older and not whole seconds (a file system with coarse
// times, or one that shows fixed ones, may hide a change in them).
void IsoImage::keepState(const struct stat &st, const struct timespec &clockBefore) {
    state_ = st;
    timesTell_ =
        st.st_mtim.tv_nsec != 0 && st.st_ctim.tv_nsec != 0 && earlier(st.st_ctim, clockBefore);
}

IsoError IsoImage::unchanged(bool settle) {
    struct timespec clock = fileClock();
    struct stat now;
    SectorSource &source = *handle_->source;
    if (fstat(source.hostFd(), &now) != 0) return IsoError::Io;
    if (!source.othersUnchanged()) return IsoError::Io;
    // A drive's node tells nothing of its disc: the drive's own report
    // does, and the mark then decides.
    bool reported = source.mediaChanged();
    if (!source.stateTells() && !reported) return IsoError::None;
    if (source.stateTells() &&
        (now.st_size != state_.st_size || !sameTime(now.st_mtim, state_.st_mtim)))
        return IsoError::Io;
    bool changeTimeMoved = !sameTime(now.st_ctim, state_.st_ctim);
    if (!reported && !changeTimeMoved && (timesTell_ || !settle)) return IsoError::None;
    uint64_t mark = 0;
    if (readMark(&mark) != IsoError::None || mark != mark_) return IsoError::Io;
    keepState(now, clock);
    return IsoError::None;
}

IsoImage::~IsoImage() {
    delete handle_;
}

IsoError IsoImage::directory(uint32_t block, uint32_t size, const std::vector<IsoEntry> **out) {
    auto kept = directories_.find(block);
    if (kept != directories_.end()) {
        *out = &kept->second;
        return IsoError::None;
    }
    if (size == 0 || size > ISO_DIRECTORY_MAX) return IsoError::Damaged;
    uint32_t blocks = (size + ISO_BLOCKSIZE - 1) / ISO_BLOCKSIZE;
    if (uint64_t(block) + blocks > fileBlocks_) return IsoError::Damaged;
    std::vector<uint8_t> data(size_t(blocks) * ISO_BLOCKSIZE);
    if (!handle_->source->read(block, blocks, data.data())) return IsoError::Io;
    std::vector<IsoEntry> entries;
    IsoError e = decodeDirectory(data.data(), size, &entries);
    if (e != IsoError::None) return e;
    if (directories_.size() >= DIRECTORIES_KEPT || entriesKept_ + entries.size() > ENTRIES_KEPT) {
        directories_.clear();
        entriesKept_ = 0;
    }
    entriesKept_ += entries.size();
    auto put = directories_.emplace(block, std::move(entries)).first;
    *out = &put->second;
    return IsoError::None;
}

IsoError IsoImage::list(const std::vector<std::string> &dir, std::vector<IsoEntry> *out) {
    out->clear();
    IsoEntry cur = root_;
    std::vector<uint32_t> walked{root_.block};
    for (const std::string &name : dir) {
        const std::vector<IsoEntry> *entries = nullptr;
        IsoError e = directory(cur.block, cur.sizeBytes, &entries);
        if (e != IsoError::None) return e;
        auto next = std::find_if(entries->begin(), entries->end(),
                                 [&](const IsoEntry &x) { return x.directory && x.name == name; });
        if (next == entries->end()) return IsoError::NotFound;
        // A directory that is one of those it lies in is a loop.
        if (std::find(walked.begin(), walked.end(), next->block) != walked.end())
            return IsoError::Damaged;
        walked.push_back(next->block);
        cur = *next;
    }
    const std::vector<IsoEntry> *entries = nullptr;
    IsoError e = directory(cur.block, cur.sizeBytes, &entries);
    if (e != IsoError::None) return e;
    *out = *entries;
    return IsoError::None;
}

IsoError IsoImage::read(const IsoEntry &file, uint64_t offset, void *buf, uint32_t count,
                        uint32_t *done) {
    *done = 0;
    if (file.directory || !file.readable) return IsoError::Damaged;
    // The file as it is now: one changed since it was opened (rewritten in
    // place, or cut short) is no longer the disc its records describe.
    // Times that could hide a change are settled by the check after the
    // read, which covers the bytes read too.
    if (unchanged(false) != IsoError::None) return IsoError::Io;
    // A file that the image does not hold whole (cut short, or a record
    // that points or reaches past its end) is not read at all: no part of
    // it could be trusted to be the file.
    uint64_t blocks = (uint64_t(file.sizeBytes) + ISO_BLOCKSIZE - 1) / ISO_BLOCKSIZE;
    if (file.block + blocks > fileBlocks_) return IsoError::Damaged;
    if (offset >= file.sizeBytes || count == 0) return IsoError::None;
    uint32_t n = uint32_t(std::min<uint64_t>(count, file.sizeBytes - offset));
    uint8_t *to = static_cast<uint8_t *>(buf);
    uint8_t block[ISO_BLOCKSIZE];
    uint32_t put = 0;
    uint64_t at = offset;
    while (put < n) {
        lsn_t lsn = lsn_t(file.block + at / ISO_BLOCKSIZE);
        uint32_t within = uint32_t(at % ISO_BLOCKSIZE);
        uint32_t left = n - put;
        if (within == 0 && left >= ISO_BLOCKSIZE) {
            // Whole blocks straight into the caller's buffer.
            uint32_t blocks = left / ISO_BLOCKSIZE;
            long want = long(blocks) * ISO_BLOCKSIZE;
            if (!handle_->source->read(lsn, blocks, to + put)) return IsoError::Io;
            put += uint32_t(want);
            at += uint64_t(want);
            continue;
        }
        if (!handle_->source->read(lsn, 1, block)) return IsoError::Io;
        uint32_t take = std::min(left, uint32_t(ISO_BLOCKSIZE) - within);
        std::memcpy(to + put, block + within, take);
        put += take;
        at += take;
    }
    // Changed while it was read: the bytes may be of two discs.
    if (unchanged(true) != IsoError::None) return IsoError::Io;
    *done = n;
    return IsoError::None;
}

} // namespace vpc::iso
