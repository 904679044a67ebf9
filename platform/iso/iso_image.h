// ISO 9660 volumes read as CD-ROM discs: from an ISO file, a BIN/CUE (or
// cdrdao TOC, Nero NRG) image, or the disc in a CD-ROM drive. The source
// is opened read-only and checked; the directories of its primary volume
// are listed with their names as DOS sees them (upper case, without the
// ";1" version), and files are read at any offset. Joliet and Rock Ridge
// records are never used, so they cannot hide the primary names. Damage (a
// record or extent outside the source, a truncated file, a loop of
// directories, absurd sizes, a track that cannot be read) is an error of
// its own, never a short or wrong result. The blocks come from a sector
// source (sector_source.h); the volume descriptor and the records are
// decoded here, whatever the source.
#ifndef PLATFORM_ISO_ISO_IMAGE_H
#define PLATFORM_ISO_ISO_IMAGE_H

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vpc::iso {

enum class IsoError {
    None,
    NotFound,   // the path or a directory of the image names nothing
    NotAnImage, // a file, but no ISO 9660 image
    Damaged,    // records, extents or sizes that the file cannot hold
    Io,         // the host failed to read the file
};

// One directory record of the primary volume.
struct IsoEntry {
    std::string name; // upper case, without version and trailing dot
    bool directory = false;
    bool hidden = false;  // the record's existence bit
    bool readable = true; // false: several extents or interleaved, not read
    uint32_t block = 0;   // first logical block of the data
    uint32_t sizeBytes = 0;
    uint16_t time = 0, date = 0; // DOS encoding of the recording time
};

// The longest directory the reader takes; a longer one is damage.
const uint32_t ISO_DIRECTORY_MAX = 8u << 20;

class IsoImage {
  public:
    // Opens the image (or drive) at path read-only and checks its primary
    // volume descriptor and root directory record. On failure, nullptr with the
    // kind in *error and a short reason (no path in it) in *why. Without
    // followLinks, a symbolic link at path, or in a folder above it, is
    // NotFound.
    static std::shared_ptr<IsoImage> open(const std::string &path, IsoError *error,
                                          std::string *why, bool followLinks = true);
    ~IsoImage();
    IsoImage(const IsoImage &) = delete;
    IsoImage &operator=(const IsoImage &) = delete;

    // The records of the directory reached through dir (names as listed,
    // from the root), in the order they are recorded, without "." and "..".
    IsoError list(const std::vector<std::string> &dir, std::vector<IsoEntry> *out);
    // Up to count bytes of file from offset into buf; *done is less than
    // count only at the end of the file. A read that the image cannot
    // satisfy fails whole, and so does one of a file that is no longer
    // the disc it was opened as (unchanged() before and after the read).
    IsoError read(const IsoEntry &file, uint64_t offset, void *buf, uint32_t count, uint32_t *done);
    // The host file as it was last found unchanged: another file at the
    // same path is another disc.
    const struct stat &hostState() const { return state_; }
    // What the disc itself says it is: a checksum of its primary volume
    // descriptor (which holds its creation time) and of its root
    // directory's first block, read when opened.
    uint64_t mark() const { return mark_; }
    // Whether the file still holds the disc it was opened as: None, or Io.
    // Its size or modification time moved (rewritten in place, cut short)
    // is a changed file. Where its times leave doubt, the disc's mark is
    // read again and decides: only its change time moved (a mode changed,
    // a link made), or times that could hide a change (whole seconds, or a
    // last change within the clock tick of the state kept). The same mark
    // is the same disc, and the state now the one kept from then on.
    // Without settle, only a change of the change time is settled so.
    IsoError unchanged(bool settle = true);

  private:
    struct Handle;
    IsoImage() = default;
    IsoError directory(uint32_t block, uint32_t size, const std::vector<IsoEntry> **out);
    IsoError readMark(uint64_t *out) const;
    void keepState(const struct stat &st, const struct timespec &clockBefore);

    Handle *handle_ = nullptr;
    struct stat state_ {};
    // The times of state_ show any later change of the file: they are not
    // whole seconds and were taken a clock tick after its last change.
    bool timesTell_ = false;
    uint64_t mark_ = 0;
    uint64_t fileBlocks_ = 0; // whole blocks the file holds
    IsoEntry root_;
    std::map<uint32_t, std::vector<IsoEntry>> directories_; // by first block
    size_t entriesKept_ = 0;
};

// Whether two states of a host file show the same, unchanged file.
bool sameHostFile(const struct stat &a, const struct stat &b);

} // namespace vpc::iso

#endif
