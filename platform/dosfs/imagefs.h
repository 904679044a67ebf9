// CD images under the drives (inside the service): the directories and
// files of the image that the disc module finds in a CD-ROM drive. A file
// that is no image, or damage met inside one, is a read fault. Its entries
// look like those of a directory drive (HostEntry), every file read-only.
#ifndef PLATFORM_DOSFS_IMAGEFS_H
#define PLATFORM_DOSFS_IMAGEFS_H

#include <memory>
#include <string>
#include <vector>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/host_dir.h"
#include "platform/iso/iso_image.h"

namespace vpc::dosimpl {

// The visible entries of the directory dir of drive, sorted by DOS name,
// one per DOS name.
Outcome listImageDirectory(int drive, const std::vector<std::string> &dir, bool write,
                           std::vector<HostEntry> *out);
// A file of an image drive opened for reading: the image it lies in, its
// record and the position.
struct ImageFile {
    std::shared_ptr<iso::IsoImage> image;
    iso::IsoEntry entry;
    uint64_t position = 0;
};
// The entry name in directory dir of drive; a file also in *file.
// DOSERR_FILE_NOT_FOUND when there is none, the directory's own errors.
Outcome lookupImageEntry(int drive, const std::vector<std::string> &dir, const std::string &name,
                         bool write, HostEntry *entry, ImageFile *file);
// Reads up to count bytes of file at its position, moving it on.
Outcome readImageFile(ImageFile *file, void *buf, uint32_t count, uint32_t *done);
void imagesReset(); // closes every image

} // namespace vpc::dosimpl

#endif
