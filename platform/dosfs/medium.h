// What a drive holds (inside the service): a medium. The disc module picks
// the medium of a drive once per attempt of a DOS call (disc.h): a host
// directory (hostfs.h), or a disc image or a drive's disc read sector by
// sector (imagefs.h). The calls on files, directories and searches ask the
// medium alone, whatever it is: which disc it is, whether it may be
// written, its directories listed by DOS name, a name looked up, a file
// opened and read; and, on a writable medium only, files created and
// removed and directories made.
#ifndef PLATFORM_DOSFS_MEDIUM_H
#define PLATFORM_DOSFS_MEDIUM_H

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/host_dir.h"

namespace vpc::dosimpl {

// A visible entry as DOS sees it.
struct DosEntry {
    std::string host; // the name on the medium (a host name, a recorded one)
    std::string dos;  // its DOS name
    bool directory = false;
    uint8_t attributes = 0; // DOS attributes
    uint32_t sizeBytes = 0;
    uint16_t time = 0, date = 0; // DOS encoding of the modification time
    size_t record = 0;           // an image's entry: the index of its record
};

// The listing of a directory as DOS shows it: sorted by DOS name, one
// entry per DOS name, the first of entries (in their order) of each name
// standing for all of them; entries without a DOS name dropped.
void sortByDosName(std::vector<DosEntry> *entries);

// Which disc a medium is: a directory by its root directory, an image or a
// drive's disc by its host file and the disc's own mark
// (iso::IsoImage::mark).
struct DiscId {
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t mark = 0; // 0 for a directory
    bool operator==(const DiscId &) const = default;
};

// A file open on a medium.
class MediumFile {
  public:
    virtual ~MediumFile() = default;
    // Up to count bytes from where the last read ended; fewer only at the
    // end of the file.
    virtual Outcome read(void *buf, uint32_t count, uint32_t *done) = 0;
    // The host descriptor a file of a writable medium is written through;
    // -1 for a file that is only read.
    virtual int descriptor() const { return -1; }
    // Closes the file: 0 or the errno of the close.
    virtual int close() { return 0; }
};

// A directory of a medium, opened for the calls of one attempt.
struct MediumDir {
    std::vector<std::string> path; // DOS names from the root
    Fd fd;                         // a host directory's descriptor
};

// What a lookup is for.
struct LookFor {
    bool write = false;
    int16_t notFound = DOSERR_FILE_NOT_FOUND; // the DOS code of a path that names nothing
    bool hidden = true;        // false: only the attributes a host mode gives (an open)
    bool likelyAbsent = false; // a name about to be created
};

class Medium {
  public:
    virtual ~Medium() = default;
    virtual DiscId disc() const = 0;
    virtual bool writable() const = 0;
    // The directory dir (DOS names from the root).
    virtual Outcome openDirectory(const std::vector<std::string> &dir, bool write,
                                  MediumDir *out) = 0;
    // Its visible entries, as sortByDosName leaves them.
    virtual Outcome list(MediumDir &dir, bool write, std::vector<DosEntry> *out) = 0;
    // The visible entry name (a DOS name) of dir: *found false when none.
    virtual Outcome lookup(MediumDir &dir, const std::string &name, const LookFor &how,
                           DosEntry *out, bool *found) = 0;
    // dir\name opened for reading without looking into the directory,
    // where the medium can: true with the file and its size.
    virtual bool openQuickly(const std::vector<std::string> &, const std::string &,
                             std::unique_ptr<MediumFile> *, uint64_t *) {
        return false;
    }
    // The file e of dir opened with DOS access 0 (read), 1 (write) or 2
    // (both); its size in *size.
    virtual Outcome open(MediumDir &dir, const DosEntry &e, uint8_t access,
                         std::unique_ptr<MediumFile> *out, uint64_t *size) = 0;
    // On a writable medium: a new, empty file name in dir, in place of
    // existing (a file that may be replaced) where that is there.
    virtual Outcome create(MediumDir &dir, const std::string &name, const DosEntry *existing,
                           uint16_t attributes, std::unique_ptr<MediumFile> *out) = 0;
    virtual Outcome makeDirectory(MediumDir &dir, const std::string &name) = 0;
    virtual Outcome remove(MediumDir &dir, const DosEntry &e) = 0;
};

} // namespace vpc::dosimpl

#endif
