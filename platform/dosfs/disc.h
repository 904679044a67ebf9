// The disc in each drive (inside the service): the one place that answers
// "is there a disc in drive L, and is it the one held?", for directory and
// image drives alike. A hard disk is the directory held since it was
// mapped. A CD-ROM's disc is what its path holds now, looked at once per
// attempt of a DOS call (one lstat, without following links): the
// directory held while the path still names it, another directory or
// image file there a new disc, and nothing, a link or an empty directory
// or file no disc. Whoever changes the path, and on any file system, the
// next call sees it. Files opened and searches begun on a CD-ROM belong
// to the disc they began on (DiscId): a call on them while another disc
// is in, or a new start while they are there, is an invalid disk change.
#ifndef PLATFORM_DOSFS_DISC_H
#define PLATFORM_DOSFS_DISC_H

#include <sys/stat.h>

#include <memory>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/host_dir.h"
#include "platform/iso/iso_image.h"

namespace vpc::dosimpl {

// Opens the host directory path, following symbolic links only when
// asked; -1 with errno.
int openHostDirectory(const char *path, bool followLinks);
// Drive holds fd (the directory st describes) as its root from now on;
// releaseRoot closes the one it holds and forgets its disc.
void holdRoot(int drive, int fd, const struct stat &st);
void releaseRoot(int drive);

// Whether drive is a CD-ROM drive whose path now names a regular file:
// an image drive for this attempt.
bool isImageDrive(int drive);
// The image now in drive, opened anew after a disc change.
Outcome imageMedium(int drive, bool write, std::shared_ptr<iso::IsoImage> *out);
// The root of a directory drive, checked for a disc (borrowed from the
// drive).
Outcome openRoot(int drive, bool write, Fd *out);
// The disc of drive is still in, whichever kind it is, without keeping
// anything open.
Outcome checkMedium(int drive, bool write);

// Which disc a CD-ROM holds: a directory disc by its root directory, an
// image disc by its file and the disc's own mark (iso::IsoImage::mark).
struct DiscId {
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t mark = 0; // 0 for a directory
    bool operator==(const DiscId &) const = default;
};
// The disc in drive for this attempt, checked as checkMedium does.
Outcome currentDisc(int drive, bool write, DiscId *out);
// The disc in drive is disc, that of an open file or a search: another
// one there is an invalid disk change (0Fh), none not ready.
Outcome checkDisc(int drive, const DiscId &disc, bool write);
// The disc in drive, for an open or a find first: an invalid disk change
// while a file open or a search unfinished on the drive belongs to
// another disc.
Outcome startOnDisc(int drive, bool write, DiscId *out);

// The outcome of an error of the image reader: damage, no image and a
// failed read are read faults.
Outcome fromIsoError(iso::IsoError e, bool write, int16_t notFound);

// A new attempt of a DOS call: the path is looked at again.
void discNewAttempt();
// Forgets what was known of every disc (the roots stay held).
void discsForget();

} // namespace vpc::dosimpl

#endif
