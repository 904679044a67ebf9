// Image drives: the image at the drive's path opened on first use and
// again whenever the file there is not the one opened, its directories
// listed as DOS entries, and files read through the image reader. Every
// damage the reader finds is a read fault (critical error 11), so the
// user sees Retry/Abort and never a short or wrong file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/dosfs/disc.h"
#include "platform/dosfs/imagefs.h"
#include "platform/dosfs/names.h"

namespace vpc::dosimpl {

namespace {

// A directory of an image as DOS sees it, made once per directory and
// disc: its entries sorted by DOS name with the record of each, and an
// index by name, so that an open costs the same in a directory of 20,000
// files as in one of 20.
struct ImageDir {
    int drive = -1;
    std::shared_ptr<iso::IsoImage> image; // the disc it lies on; none: a free slot
    std::vector<std::string> path;
    std::vector<HostEntry> listing;     // one per DOS name, sorted
    std::vector<iso::IsoEntry> records; // the record of each entry of listing
    std::unordered_map<std::string, size_t> byName;
    uint64_t lastUse = 0;
};

const int DIR_SLOTS = 4;
// The entries kept in all: a damaged image may hold several large
// directories.
const size_t ENTRIES_KEPT = 1 << 18;

struct ImagesState {
    ImageDir dirs[DIR_SLOTS];
    uint64_t useClock = 0;
};
ImagesState state;

HostEntry dosEntry(const iso::IsoEntry &e) {
    HostEntry h;
    h.host = e.name;
    // A recorded name may hold a zero byte, which would end it early as a
    // C string: such a name is no 8.3 name.
    if (e.name.find('\0') == std::string::npos) h.dos = dosNameOfHost(e.name.c_str());
    h.directory = e.directory;
    h.attributes = e.directory ? ATTR_DIRECTORY : ATTR_READONLY;
    if (e.hidden) h.attributes |= ATTR_HIDDEN;
    h.sizeBytes = e.directory ? 0 : e.sizeBytes;
    h.time = e.time;
    h.date = e.date;
    return h;
}

// The directory dir of the image now in drive, made on first use.
Outcome imageDirectory(int drive, const std::vector<std::string> &dir, bool write,
                       const ImageDir **out) {
    std::shared_ptr<iso::IsoImage> image;
    Outcome o = imageMedium(drive, write, &image);
    if (o.failed()) return o;
    for (ImageDir &d : state.dirs) {
        if (d.drive == drive && d.image != image) d = ImageDir{}; // of a disc taken out
        if (d.image == image && d.path == dir) {
            d.lastUse = ++state.useClock;
            *out = &d;
            return success();
        }
    }
    std::vector<iso::IsoEntry> records;
    o = fromIsoError(image->list(dir, &records), write, DOSERR_PATH_NOT_FOUND);
    if (o.failed()) return o;
    // As on a directory drive: sorted by DOS name, the first recorded of
    // the same name standing for all of them.
    std::vector<HostEntry> entries;
    std::vector<size_t> order;
    for (size_t i = 0; i < records.size(); i++) {
        entries.push_back(dosEntry(records[i]));
        if (!entries.back().dos.empty()) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entries[a].dos < entries[b].dos; });
    ImageDir *slot = &state.dirs[0];
    size_t kept = 0;
    for (ImageDir &d : state.dirs) {
        kept += d.listing.size();
        if (d.lastUse < slot->lastUse) slot = &d;
    }
    if (kept + order.size() > ENTRIES_KEPT)
        for (ImageDir &d : state.dirs)
            d = ImageDir{};
    *slot = ImageDir{};
    slot->drive = drive;
    slot->image = image;
    slot->path = dir;
    slot->lastUse = ++state.useClock;
    for (size_t i : order) {
        if (!slot->listing.empty() && slot->listing.back().dos == entries[i].dos) continue;
        slot->byName.emplace(entries[i].dos, slot->listing.size());
        slot->listing.push_back(std::move(entries[i]));
        slot->records.push_back(records[i]);
    }
    *out = slot;
    return success();
}

} // namespace

Outcome listImageDirectory(int drive, const std::vector<std::string> &dir, bool write,
                           std::vector<HostEntry> *out) {
    out->clear();
    const ImageDir *d = nullptr;
    Outcome o = imageDirectory(drive, dir, write, &d);
    if (o.failed()) return o;
    *out = d->listing;
    return success();
}

Outcome lookupImageEntry(int drive, const std::vector<std::string> &dir, const std::string &name,
                         bool write, HostEntry *entry, ImageFile *file) {
    const ImageDir *d = nullptr;
    Outcome o = imageDirectory(drive, dir, write, &d);
    if (o.failed()) return o;
    auto at = d->byName.find(name);
    if (at == d->byName.end()) return failure(DOSERR_FILE_NOT_FOUND);
    if (entry) *entry = d->listing[at->second];
    if (file) *file = ImageFile{d->image, d->records[at->second], 0};
    return success();
}

Outcome readImageFile(ImageFile *file, void *buf, uint32_t count, uint32_t *done) {
    *done = 0;
    iso::IsoError e = file->image->read(file->entry, file->position, buf, count, done);
    if (e != iso::IsoError::None) return criticalError(CRIT_READ_FAULT, false);
    file->position += *done;
    return success();
}

void imagesReset() {
    state = ImagesState{};
}

} // namespace vpc::dosimpl
