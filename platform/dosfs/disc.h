// The disc in each drive (inside the service): the one place that answers
// "what does drive L hold, is there a disc in it, and is it the one
// held?", and that gives the medium (medium.h) the DOS calls then ask. A
// hard disk is the directory held since it was mapped. A CD-ROM's disc is
// what its path holds now, looked at once per attempt of a DOS call (one
// lstat, without following links): the directory held while the path
// still names it, another directory, image file or drive there a new
// disc, and nothing, a link or an empty directory or file no disc; a
// drive's disc is the one its own media-change report leaves in it.
// Whoever changes the path, and on any file system, the next call sees
// it. Files opened and searches begun on a CD-ROM belong to the disc they
// began on (DiscId): a call on them while another disc is in, or a new
// start while they are there, is an invalid disk change.
#ifndef PLATFORM_DOSFS_DISC_H
#define PLATFORM_DOSFS_DISC_H

#include <sys/stat.h>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/host_dir.h"
#include "platform/dosfs/medium.h"

namespace vpc::dosimpl {

// What a host path holds, by the one rule of the mapping and of every
// attempt, from a look at it that does not follow a link at its end (err:
// 0 or the lstat's errno, st its answer).
enum class PathHolds {
    Nothing,   // no such path, a link, an empty file: no disc
    Directory, // a folder
    Image,     // a file: an ISO, BIN/CUE, TOC or NRG image
    Drive,     // a block or character device: a CD-ROM drive
    Other,     // a FIFO or a socket: no disc, and refused as a drive
    Error,     // the look failed (err)
};
PathHolds pathHolds(int err, const struct stat &st);

// Drive holds fd (the directory st describes) as its root from now on;
// releaseRoot closes the one it holds and forgets its disc.
void holdRoot(int drive, int fd, const struct stat &st);
void releaseRoot(int drive);

// The medium in drive for this attempt, checked for a disc: not ready
// without one. A hard disk whose directory is gone has none; that is asked
// where the medium opens a directory (openDirectory in hostfs.h), which a
// directory held open below the root answers without a look at it.
Outcome currentMedium(int drive, bool write, Medium **out);
// The root of a directory drive, checked for a disc (borrowed from the
// drive).
Outcome openRoot(int drive, bool write, Fd *out);
// The medium of drive is still in, whichever kind it is, without keeping
// anything open (a hard disk's root looked at).
Outcome checkMedium(int drive, bool write);
// The disc in drive is disc, that of an open file or a search: another
// one there is an invalid disk change (0Fh), none not ready. A hard
// disk's disc never changes: nothing is looked at.
Outcome checkDisc(int drive, const DiscId &disc, bool write);
// The medium in drive and its disc, for an open or a find first: an
// invalid disk change while a file open or a search unfinished on a
// CD-ROM drive belongs to another disc.
Outcome startOnDisc(int drive, bool write, DiscId *disc, Medium **out);

// A new attempt of a DOS call: the path is looked at again.
void discNewAttempt();
// Forgets what was known of every disc (the roots stay held).
void discsForget();

} // namespace vpc::dosimpl

#endif
