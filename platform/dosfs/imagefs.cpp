// Image drives: the image (or drive) that the disc module holds, its
// directories listed as DOS entries, and files read through the image
// reader. Every damage the reader finds is a read fault (critical error
// 11), so the user sees Retry/Abort and never a short or wrong file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/dosfs/disc.h"
#include "platform/dosfs/imagefs.h"
#include "platform/dosfs/names.h"

namespace vpc::dosimpl {

namespace {

// A directory of an image as DOS sees it, built once per directory and
// disc: its entries sorted by DOS name with the record of each, and an
// index by name, so an open costs the same in a directory of 20,000 files
// as in one of 20.
struct ImageDir {
    int drive = -1;
    std::shared_ptr<iso::IsoImage> image; // the disc it lies on; none: a free slot
    std::vector<std::string> path;
    std::vector<DosEntry> listing;      // one per DOS name, sorted
    std::vector<iso::IsoEntry> records; // the record of each entry of listing
    std::unordered_map<std::string, size_t> byName;
    uint64_t lastUse = 0;
};

const int DIR_SLOTS = 4;
// The most entries kept over all slots, since a damaged image may hold
// several large directories.
const size_t ENTRIES_KEPT = 1 << 18;

struct ImagesState {
    ImageDir dirs[DIR_SLOTS];
    uint64_t useClock = 0;
};
ImagesState state;

DosEntry dosEntry(const iso::IsoEntry &e) {
    DosEntry h;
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

// The directory dir of image (in drive), built on first use.
Outcome imageDirectory(int drive, const std::shared_ptr<iso::IsoImage> &image,
                       const std::vector<std::string> &dir, bool write, const ImageDir **out) {
    for (ImageDir &d : state.dirs) {
        if (d.drive == drive && d.image != image) d = ImageDir{}; // of a disc taken out
        if (d.image == image && d.path == dir) {
            d.lastUse = ++state.useClock;
            *out = &d;
            return success();
        }
    }
    std::vector<iso::IsoEntry> records;
    Outcome o = fromIsoError(image->list(dir, &records), write, DOSERR_PATH_NOT_FOUND);
    if (o.failed()) return o;
    // As on a directory drive, of entries with the same DOS name the first
    // recorded stands for all of them.
    std::vector<DosEntry> entries;
    for (size_t i = 0; i < records.size(); i++) {
        entries.push_back(dosEntry(records[i]));
        entries.back().record = i;
    }
    sortByDosName(&entries);
    ImageDir *slot = &state.dirs[0];
    size_t kept = 0;
    for (ImageDir &d : state.dirs) {
        kept += d.listing.size();
        if (d.lastUse < slot->lastUse) slot = &d;
    }
    if (kept + entries.size() > ENTRIES_KEPT)
        for (ImageDir &d : state.dirs)
            d = ImageDir{};
    *slot = ImageDir{};
    slot->drive = drive;
    slot->image = image;
    slot->path = dir;
    slot->lastUse = ++state.useClock;
    for (DosEntry &e : entries) {
        slot->byName.emplace(e.dos, slot->listing.size());
        slot->records.push_back(records[e.record]);
        slot->listing.push_back(std::move(e));
    }
    *out = slot;
    return success();
}

// A file of a disc opened for reading: the image it lies in, its record
// and the position.
class ImageFile : public MediumFile {
  public:
    ImageFile(std::shared_ptr<iso::IsoImage> image, const iso::IsoEntry &entry)
        : image_(std::move(image)), entry_(entry) {}
    Outcome read(void *buf, uint32_t count, uint32_t *done) override {
        *done = 0;
        iso::IsoError e = image_->read(entry_, position_, buf, count, done);
        if (e != iso::IsoError::None) return criticalError(CRIT_READ_FAULT, false);
        position_ += *done;
        return success();
    }

  private:
    std::shared_ptr<iso::IsoImage> image_;
    iso::IsoEntry entry_;
    uint64_t position_ = 0;
};

} // namespace

DiscId ImageMedium::disc() const {
    return DiscId{image_->hostState().st_dev, image_->hostState().st_ino, image_->mark()};
}

Outcome ImageMedium::openDirectory(const std::vector<std::string> &dir, bool write,
                                   MediumDir *out) {
    out->path = dir;
    const ImageDir *d = nullptr;
    return imageDirectory(drive_, image_, dir, write, &d);
}

Outcome ImageMedium::list(MediumDir &dir, bool write, std::vector<DosEntry> *out) {
    out->clear();
    const ImageDir *d = nullptr;
    Outcome o = imageDirectory(drive_, image_, dir.path, write, &d);
    if (o.failed()) return o;
    *out = d->listing;
    return success();
}

Outcome ImageMedium::lookup(MediumDir &dir, const std::string &name, const LookFor &how,
                            DosEntry *out, bool *found) {
    *found = false;
    const ImageDir *d = nullptr;
    Outcome o = imageDirectory(drive_, image_, dir.path, how.write, &d);
    if (o.failed()) return o;
    auto at = d->byName.find(name);
    if (at == d->byName.end()) return success();
    *out = d->listing[at->second];
    *found = true;
    return success();
}

Outcome ImageMedium::open(MediumDir &dir, const DosEntry &e, uint8_t,
                          std::unique_ptr<MediumFile> *out, uint64_t *size) {
    const ImageDir *d = nullptr;
    Outcome o = imageDirectory(drive_, image_, dir.path, false, &d);
    if (o.failed()) return o;
    auto at = d->byName.find(e.dos);
    if (at == d->byName.end()) return failure(DOSERR_FILE_NOT_FOUND);
    // A record may claim any size, but no file of an image is larger than
    // the image.
    *size = std::min<uint64_t>(e.sizeBytes, uint64_t(image_->hostState().st_size));
    *out = std::make_unique<ImageFile>(image_, d->records[at->second]);
    return success();
}

void imagesReset() {
    state = ImagesState{};
}

} // namespace vpc::dosimpl
