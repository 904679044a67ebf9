// Discs read sector by sector under the drives (inside the service): the
// directories and files of the image (or the drive's disc) that the disc
// module finds in a CD-ROM drive, as a medium that is never written. A
// file that is no image, or damage met inside one, is a read fault.
#ifndef PLATFORM_DOSFS_IMAGEFS_H
#define PLATFORM_DOSFS_IMAGEFS_H

#include <memory>
#include <string>
#include <vector>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/medium.h"
#include "platform/iso/iso_image.h"

namespace vpc::dosimpl {

class ImageMedium : public Medium {
  public:
    // The disc image, open, in drive.
    void hold(int drive, std::shared_ptr<iso::IsoImage> image) {
        drive_ = drive;
        image_ = std::move(image);
    }
    void release() { image_.reset(); }
    DiscId disc() const override;
    bool writable() const override { return false; }
    Outcome openDirectory(const std::vector<std::string> &dir, bool write, MediumDir *out) override;
    Outcome list(MediumDir &dir, bool write, std::vector<DosEntry> *out) override;
    Outcome lookup(MediumDir &dir, const std::string &name, const LookFor &how, DosEntry *out,
                   bool *found) override;
    Outcome open(MediumDir &dir, const DosEntry &e, uint8_t access,
                 std::unique_ptr<MediumFile> *out, uint64_t *size) override;
    Outcome create(MediumDir &, const std::string &, const DosEntry *, uint16_t,
                   std::unique_ptr<MediumFile> *) override {
        return criticalError(CRIT_WRITE_PROTECTED, true);
    }
    Outcome makeDirectory(MediumDir &, const std::string &) override {
        return criticalError(CRIT_WRITE_PROTECTED, true);
    }
    Outcome remove(MediumDir &, const DosEntry &) override {
        return criticalError(CRIT_WRITE_PROTECTED, true);
    }

  private:
    int drive_ = 0;
    std::shared_ptr<iso::IsoImage> image_;
};

void imagesReset(); // forgets every directory made of an image

} // namespace vpc::dosimpl

#endif
