// The disc in each drive (inside the service): the one place that answers
// "is there a disc in drive L, and is it the one held?", for directory and
// image drives alike. A hard disk is the directory held since it was
// mapped. A CD-ROM's disc is what its path holds now, looked at once per
// attempt of a DOS call (one lstat, without following links): the
// directory held while the path still names it, another directory or
// image file there a new disc, and nothing, a link or an empty directory
// or file no disc. Whoever changes the path, and on any file system, the
// next call sees it.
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

// The outcome of an error of the image reader: damage, no image and a
// failed read are read faults.
Outcome fromIsoError(iso::IsoError e, bool write, int16_t notFound);

// A new attempt of a DOS call: the path is looked at again.
void discNewAttempt();
// Forgets what was known of every disc (the roots stay held).
void discsForget();

} // namespace vpc::dosimpl

#endif
