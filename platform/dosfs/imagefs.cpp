// Image drives: the image at the drive's path opened on first use and
// again whenever the file there is not the one opened, its directories
// listed as DOS entries, and files read through the image reader. Every
// damage the reader finds is a read fault (critical error 11), so the
// user sees Retry/Abort and never a short or wrong file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/imagefs.h"
#include "platform/dosfs/names.h"

namespace vpc::dosimpl {

namespace {

std::shared_ptr<iso::IsoImage> images[DRIVE_COUNT];

const uint8_t READ_FAULT = 11;
const uint8_t NOT_READY = 2;

Outcome fromIsoError(iso::IsoError e, bool write, int16_t notFound) {
    switch (e) {
    case iso::IsoError::None:
        return success();
    case iso::IsoError::NotFound:
        return failure(notFound);
    case iso::IsoError::NotAnImage:
    case iso::IsoError::Damaged:
    case iso::IsoError::Io:
        break;
    }
    return criticalError(READ_FAULT, write);
}

HostEntry dosEntry(const iso::IsoEntry &e) {
    HostEntry h;
    h.host = e.name;
    h.dos = dosNameOfHost(e.name.c_str());
    h.directory = e.directory;
    h.attributes = e.directory ? ATTR_DIRECTORY : ATTR_READONLY;
    if (e.hidden) h.attributes |= ATTR_HIDDEN;
    h.sizeBytes = e.directory ? 0 : e.sizeBytes;
    h.time = e.time;
    h.date = e.date;
    return h;
}

// The image in drive and the records of its directory dir.
Outcome imageRecords(int drive, const std::vector<std::string> &dir, bool write,
                     std::shared_ptr<iso::IsoImage> *image, std::vector<iso::IsoEntry> *out) {
    Outcome o = imageMedium(drive, write, image);
    if (o.failed()) return o;
    return fromIsoError((*image)->list(dir, out), write, DOSERR_PATH_NOT_FOUND);
}

} // namespace

bool isImageDrive(int drive) {
    // What the path holds now decides: a disc in a folder may give way to
    // an image and the other way round, and a drive mapped with no disc
    // takes either.
    const Drive &d = drives[drive];
    struct stat st;
    return d.kind == DriveKind::CdRom && lookAtPath(drive, &st, true) == 0 && S_ISREG(st.st_mode);
}

Outcome imageMedium(int drive, bool write, std::shared_ptr<iso::IsoImage> *out) {
    const Drive &d = drives[drive];
    // The path is looked at without following a symbolic link, as a
    // directory drive's is.
    struct stat st;
    if (int err = lookAtPath(drive, &st, false)) {
        images[drive].reset();
        if (err == ENOENT || err == ENOTDIR || err == ELOOP) return criticalError(NOT_READY, write);
        return fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
    }
    // No file (a link too), or an empty one, is no disc.
    if (!S_ISREG(st.st_mode) || st.st_size == 0) {
        images[drive].reset();
        return criticalError(NOT_READY, write);
    }
    if (!images[drive] || !iso::sameHostFile(images[drive]->hostState(), st)) {
        iso::IsoError e = iso::IsoError::None;
        images[drive] = iso::IsoImage::open(d.hostDir, &e, nullptr, false);
        if (!images[drive]) {
            if (e == iso::IsoError::NotFound) return criticalError(NOT_READY, write);
            return fromIsoError(e, write, DOSERR_PATH_NOT_FOUND);
        }
    }
    if (out) *out = images[drive];
    return success();
}

Outcome listImageDirectory(int drive, const std::vector<std::string> &dir, bool write,
                           std::vector<HostEntry> *out) {
    out->clear();
    std::shared_ptr<iso::IsoImage> image;
    std::vector<iso::IsoEntry> entries;
    Outcome o = imageRecords(drive, dir, write, &image, &entries);
    if (o.failed()) return o;
    for (const iso::IsoEntry &e : entries) {
        HostEntry h = dosEntry(e);
        if (!h.dos.empty()) out->push_back(std::move(h));
    }
    // As on a directory drive: sorted by DOS name, the first recorded of
    // the same name standing for all of them.
    std::stable_sort(out->begin(), out->end(),
                     [](const HostEntry &a, const HostEntry &b) { return a.dos < b.dos; });
    out->erase(std::unique(out->begin(), out->end(),
                           [](const HostEntry &a, const HostEntry &b) { return a.dos == b.dos; }),
               out->end());
    return success();
}

Outcome lookupImageEntry(int drive, const std::vector<std::string> &dir, const std::string &name,
                         bool write, HostEntry *entry, ImageFile *file) {
    std::shared_ptr<iso::IsoImage> image;
    std::vector<iso::IsoEntry> entries;
    Outcome o = imageRecords(drive, dir, write, &image, &entries);
    if (o.failed()) return o;
    // The same entry a listing shows for the name: the first recorded.
    for (const iso::IsoEntry &e : entries) {
        HostEntry h = dosEntry(e);
        if (h.dos != name) continue;
        if (entry) *entry = h;
        if (file) *file = ImageFile{image, e, 0};
        return success();
    }
    return failure(DOSERR_FILE_NOT_FOUND);
}

Outcome readImageFile(ImageFile *file, void *buf, uint32_t count, uint32_t *done) {
    *done = 0;
    iso::IsoError e = file->image->read(file->entry, file->position, buf, count, done);
    if (e != iso::IsoError::None) return criticalError(READ_FAULT, false);
    file->position += *done;
    return success();
}

void imagesReset() {
    for (auto &image : images)
        image.reset();
}

} // namespace vpc::dosimpl
