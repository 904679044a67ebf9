// Where the image reader's 2048-byte blocks come from (inside the image
// reader): an ISO file, the first data track of a BIN/CUE (or cdrdao TOC,
// or Nero NRG) image through libcdio's image drivers, or the disc in a
// CD-ROM drive through libcdio's device driver. Whatever the source, the
// reader decodes the volume and its records itself.
#ifndef PLATFORM_ISO_SECTOR_SOURCE_H
#define PLATFORM_ISO_SECTOR_SOURCE_H

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/iso/iso_image.h"

namespace vpc::iso {

const uint32_t SECTOR_BYTES = 2048; // the user data of a sector

class SectorSource {
  public:
    virtual ~SectorSource() = default;
    // The blocks the source holds: none past them can be read.
    virtual uint64_t blocks() const = 0;
    // count blocks from block into out, whole: false when any of them
    // cannot be read.
    virtual bool read(uint64_t block, uint32_t count, uint8_t *out) = 0;
    // The host file that is the disc (the image, the CUE sheet, the
    // device), open: its state is the disc's.
    virtual int hostFd() const = 0;
    // Whether the files read besides hostFd (a CUE sheet's BIN) are those
    // opened, unchanged in size and modification time.
    virtual bool othersUnchanged() { return true; }
    // A drive's own report that its disc was taken out or changed since
    // the last question.
    virtual bool mediaChanged() { return false; }
    // Whether the source's host state (size, times) tells of a change:
    // a device node's does not.
    virtual bool stateTells() const { return true; }
};

// What the host file at fd (named path, its state st) holds, as a source:
// an image libcdio reads by its name (.cue, .toc, .nrg), a device, or an
// ISO file. The source owns fd from now on, whatever the answer. nullptr
// with the kind in *error and a short reason in *why.
std::unique_ptr<SectorSource> openSectorSource(int fd, const std::string &path,
                                               const struct stat &st, IsoError *error,
                                               const char **why);

// Whether the host file at path is one that libcdio's image drivers read
// (by its name: .cue, .toc or .nrg, in any case).
bool isCdioImageName(const std::string &path);

} // namespace vpc::iso

#endif
