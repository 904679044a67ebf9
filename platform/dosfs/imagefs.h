// CD images under the drives (inside the service): a CD-ROM drive mapped
// to an image file instead of a directory. Its medium is the image at the
// drive's path: a missing or empty file (or a link) is "no disc", another file at the
// path (or this one changed) is a new disc, and a file that is no image,
// or damage met inside one, is a read fault. Its entries look like those
// of a directory drive (HostEntry), every file read-only.
#ifndef PLATFORM_DOSFS_IMAGEFS_H
#define PLATFORM_DOSFS_IMAGEFS_H

#include <memory>
#include <string>
#include <vector>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/hostfs.h"
#include "platform/iso/iso_image.h"

namespace vpc::dosimpl {

// Whether drive is a CD-ROM drive whose path now names a regular file:
// an image drive for this attempt.
bool isImageDrive(int drive);
// The image now in drive, opened anew after a disc change.
Outcome imageMedium(int drive, bool write, std::shared_ptr<iso::IsoImage> *out);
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
