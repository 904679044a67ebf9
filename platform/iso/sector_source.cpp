// The sources of an image's blocks. An ISO file is read from the
// descriptor opened for it, once libiso9660 has taken it for an image. A BIN/CUE, TOC or NRG
// image, and a disc in a drive, are read through libcdio: the first track
// that is not audio is the disc's data, its 2048-byte user data whatever
// the sector's layout (mode 1, or mode 2 form 1 with the XA subheader);
// audio tracks are never read. libcdio reads a cooked track (2048-byte
// sectors in the BIN, MODE1/2048) at the offsets of raw sectors, so such
// a track, found by the volume descriptor lying where a cooked track has
// it, is read from its BIN directly.
#include "platform/iso/sector_source.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/iso/host_file.h"

namespace vpc::iso {

namespace {

const uint64_t DESCRIPTOR_BLOCK = 16; // the primary volume descriptor follows the system area

// The library reports what it finds odd on standard error, which the
// terminal screen owns; the reader reports through its results instead.
void quietLog(cdio_log_level_t, const char *) {}

// count bytes of fd at offset, however many reads it takes.
bool readWhole(int fd, uint8_t *buf, size_t count, off_t offset) {
    size_t got = 0;
    while (got < count) {
        ssize_t n = pread(fd, buf + got, count - got, offset + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

// Whether block holds a volume descriptor: its standard identifier.
bool isVolumeDescriptor(const uint8_t *block) {
    return std::memcmp(block + 1, "CD001", 5) == 0;
}

class IsoFile : public SectorSource {
  public:
    explicit IsoFile(int fd) : fd_(fd) {}
    ~IsoFile() override { close(fd_); }
    IsoError open(const struct stat &st, const char **why) {
        blocks_ = uint64_t(st.st_size) / SECTOR_BYTES;
        if (blocks_ <= DESCRIPTOR_BLOCK) {
            *why = "not an ISO 9660 image (too short)";
            return IsoError::NotAnImage;
        }
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        errno = 0;
        iso9660_t *iso = iso9660_open_ext(self, ISO_EXTENSION_NONE);
        // The library opens the file again: out of descriptors is no
        // verdict on the image.
        if (!iso && (errno == EMFILE || errno == ENFILE)) {
            *why = std::strerror(errno);
            return IsoError::Io;
        }
        if (!iso) {
            *why = "not an ISO 9660 image";
            return IsoError::NotAnImage;
        }
        iso9660_close(iso);
        return IsoError::None;
    }
    uint64_t blocks() const override { return blocks_; }
    // Straight from the file, never from a buffer: a check of the disc
    // reads what the file holds now.
    bool read(uint64_t block, uint32_t count, uint8_t *out) override {
        return readWhole(fd_, out, size_t(count) * SECTOR_BYTES, off_t(block * SECTOR_BYTES));
    }
    int hostFd() const override { return fd_; }

  private:
    int fd_;
    uint64_t blocks_ = 0;
};

// An image or a drive that libcdio reads.
class CdioDisc : public SectorSource {
  public:
    CdioDisc(int fd, bool device) : fd_(fd), device_(device) {}
    ~CdioDisc() override {
        if (cdio_) cdio_destroy(cdio_);
        if (binFd_ >= 0) close(binFd_);
        close(fd_);
    }
    IsoError open(const std::string &path, const char **why) {
        if (device_) {
            // No disc, or the tray open, is no disc; what answers no
            // question of a CD-ROM drive is no drive.
            int status = ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT);
            if (status < 0) {
                *why = "not a directory, a CD image or a CD-ROM drive";
                return IsoError::NotAnImage;
            }
            if (status != CDS_DISC_OK) {
                *why = "no disc in the drive";
                return IsoError::NotFound;
            }
        }
        driver_id_t driver = DRIVER_DEVICE;
        if (!device_) {
            size_t dot = path.rfind('.');
            const char *ext = dot == std::string::npos ? "" : path.c_str() + dot + 1;
            driver = strcasecmp(ext, "toc") == 0   ? DRIVER_CDRDAO
                     : strcasecmp(ext, "nrg") == 0 ? DRIVER_NRG
                                                   : DRIVER_BINCUE;
        }
        cdio_ = cdio_open(path.c_str(), driver);
        if (!cdio_) {
            *why = device_ ? "the CD-ROM drive cannot be read"
                           : "damaged CD image (its sheet, or a track file it names)";
            return IsoError::Damaged;
        }
        if (device_) cdio_get_media_changed(cdio_); // from now on
        IsoError e = findDataTrack(why);
        if (e != IsoError::None) return e;
        if (!device_) e = openBin(why);
        return e;
    }
    uint64_t blocks() const override { return blocks_; }
    bool read(uint64_t block, uint32_t count, uint8_t *out) override {
        if (block + count > blocks_) return false;
        if (cooked_)
            return readWhole(binFd_, out, size_t(count) * SECTOR_BYTES,
                             off_t(block * SECTOR_BYTES));
        if (dataOffset_) return readRaw(block, count, out);
        return cdio_read_data_sectors(cdio_, out, lsn_t(start_ + block), SECTOR_BYTES, count) ==
               DRIVER_OP_SUCCESS;
    }
    int hostFd() const override { return fd_; }
    bool othersUnchanged() override {
        if (binFd_ < 0) return true;
        struct stat now;
        return fstat(binFd_, &now) == 0 && now.st_size == bin_.st_size &&
               now.st_mtim.tv_sec == bin_.st_mtim.tv_sec &&
               now.st_mtim.tv_nsec == bin_.st_mtim.tv_nsec;
    }
    bool mediaChanged() override {
        if (!device_) return false;
        if (cdio_get_media_changed(cdio_) == 1) return true;
        return ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT) != CDS_DISC_OK;
    }
    bool stateTells() const override { return !device_; }

  private:
    // The first track that is not audio: mode 1 or mode 2 (XA) data.
    IsoError findDataTrack(const char **why) {
        track_t first = cdio_get_first_track_num(cdio_);
        track_t count = cdio_get_num_tracks(cdio_);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) {
            *why = "damaged CD image (no tracks)";
            return IsoError::Damaged;
        }
        for (track_t t = first; t < first + count; t++) {
            track_format_t format = cdio_get_track_format(cdio_, t);
            if (format == TRACK_FORMAT_AUDIO) continue;
            if (format != TRACK_FORMAT_DATA && format != TRACK_FORMAT_XA) {
                *why = "a CD whose data track is of a kind that cannot be read";
                return IsoError::Damaged;
            }
            lsn_t start = cdio_get_track_lsn(cdio_, t);
            lsn_t last = cdio_get_track_last_lsn(cdio_, t);
            if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start) {
                *why = "damaged CD image (a track without sectors)";
                return IsoError::Damaged;
            }
            start_ = uint64_t(start);
            blocks_ = uint64_t(last - start) + 1;
            lastTrack_ = t == first + count - 1;
            return IsoError::None;
        }
        *why = "a CD without a data track";
        return IsoError::Damaged;
    }
    // The track's BIN, opened to watch it for changes, and to read it
    // where the track is cooked.
    IsoError openBin(const char **why) {
        const char *bin = cdio_get_arg(cdio_, "source");
        if (!bin) return IsoError::None; // an NRG is its own track file
        binFd_ = openWithoutHanging(AT_FDCWD, bin, O_RDONLY | O_CLOEXEC);
        if (binFd_ < 0 || fstat(binFd_, &bin_) != 0 || !S_ISREG(bin_.st_mode)) {
            *why = "damaged CD image (a track file it names cannot be read)";
            return IsoError::Damaged;
        }
        fcntl(binFd_, F_SETFL, 0);
        uint8_t block[CDIO_CD_FRAMESIZE_RAW];
        if (blocks_ > DESCRIPTOR_BLOCK && read(DESCRIPTOR_BLOCK, 1, block) &&
            isVolumeDescriptor(block)) {
            findRawLayout();
            return IsoError::None;
        }
        // The descriptor where a cooked track from the BIN's start has it.
        if (start_ != 0 ||
            !readWhole(binFd_, block, SECTOR_BYTES, off_t(DESCRIPTOR_BLOCK * SECTOR_BYTES)) ||
            !isVolumeDescriptor(block))
            return IsoError::None; // no volume: found as such when read
        cooked_ = true;
        uint64_t held = uint64_t(bin_.st_size) / SECTOR_BYTES;
        // Where more tracks follow, their start ends this one; the last
        // one's length the library took from a raw sector's size.
        if (lastTrack_ || held < blocks_) blocks_ = held;
        return IsoError::None;
    }

    // Where the track lies in its BIN from the BIN's start, in raw sectors
    // as the sheet says: the volume descriptor's sector found there, its
    // header giving its own address and a mode whose user data the
    // library reads the same (mode 1 from byte 16, mode 2 form 1 from 24).
    // Its sectors are then read from the BIN many at a time, where the
    // library reads them one by one (a third more time for an install).
    void findRawLayout() {
        uint8_t raw[CDIO_CD_FRAMESIZE_RAW];
        static const uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        if (start_ != 0 ||
            !readWhole(binFd_, raw, sizeof raw, off_t(DESCRIPTOR_BLOCK * sizeof raw)) ||
            std::memcmp(raw, sync, sizeof sync) != 0)
            return;
        auto bcd = [](uint32_t v) { return uint8_t(((v / 10) << 4) | (v % 10)); };
        uint32_t address = uint32_t(DESCRIPTOR_BLOCK) + CDIO_PREGAP_SECTORS;
        if (raw[12] != bcd(address / (75 * 60)) || raw[13] != bcd(address / 75 % 60) ||
            raw[14] != bcd(address % 75))
            return;
        size_t offset = raw[15] == 1 ? 16 : raw[15] == 2 ? 24 : 0;
        if (offset && isVolumeDescriptor(raw + offset)) dataOffset_ = offset;
    }
    bool readRaw(uint64_t block, uint32_t count, uint8_t *out) {
        const uint32_t piece = 64;
        std::vector<uint8_t> raw(size_t(std::min(count, piece)) * CDIO_CD_FRAMESIZE_RAW);
        for (uint32_t done = 0; done < count;) {
            uint32_t n = std::min(count - done, piece);
            if (!readWhole(binFd_, raw.data(), size_t(n) * CDIO_CD_FRAMESIZE_RAW,
                           off_t((block + done) * CDIO_CD_FRAMESIZE_RAW)))
                return false;
            for (uint32_t i = 0; i < n; i++)
                std::memcpy(out + size_t(done + i) * SECTOR_BYTES,
                            raw.data() + size_t(i) * CDIO_CD_FRAMESIZE_RAW + dataOffset_,
                            SECTOR_BYTES);
            done += n;
        }
        return true;
    }

    int fd_;
    bool device_;
    size_t dataOffset_ = 0; // nonzero: raw sectors read from the BIN, their data there
    CdIo_t *cdio_ = nullptr;
    int binFd_ = -1;
    struct stat bin_ {};
    uint64_t start_ = 0, blocks_ = 0;
    bool lastTrack_ = false;
    bool cooked_ = false;
};

} // namespace

bool isCdioImageName(const std::string &path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    const char *ext = path.c_str() + dot + 1;
    return strcasecmp(ext, "cue") == 0 || strcasecmp(ext, "toc") == 0 ||
           strcasecmp(ext, "nrg") == 0;
}

std::unique_ptr<SectorSource> openSectorSource(int fd, const std::string &path,
                                               const struct stat &st, IsoError *error,
                                               const char **why) {
    cdio_log_set_handler(quietLog);
    *error = IsoError::None;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode) || isCdioImageName(path)) {
        bool device = !S_ISREG(st.st_mode);
        auto disc = std::make_unique<CdioDisc>(fd, device);
        *error = disc->open(path, why);
        if (*error != IsoError::None) return nullptr;
        return disc;
    }
    auto file = std::make_unique<IsoFile>(fd);
    *error = file->open(st, why);
    if (*error != IsoError::None) return nullptr;
    return file;
}

} // namespace vpc::iso
