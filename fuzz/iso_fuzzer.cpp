// CD images on arbitrary image files: the image reader (our decoding of the
// volume and its records over a sector source), and the DOS file service
// over the image as drive E. The input is the image: as an ISO file, and
// as the data track of a BIN/CUE image in the sector layout the input's
// size picks (mode 1 raw, mode 2 form 1, cooked; every other size with an
// audio track after it), read through libcdio's cue driver. Every directory that can be
// reached (to a bounded depth) is listed and every file in it read: by the
// reader whole and at an offset, by DOS calls (find first and next, change
// directory, open, long reads) as the installer does. Checked on every
// input:
//   - no crash, hang or sanitizer report, whatever the records say;
//   - a read gives exactly the bytes the file holds from its offset, or
//     fails whole: a successful read is short only at the end of the file,
//     and reading again at another offset gives the same bytes;
//   - names are upper case, without a version; DOS sees only 8.3 names,
//     and no file longer than its directory entry says;
//   - no file descriptor leaks.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/sandbox.h"
#include "fuzz/still_driver.h"
#include "platform/api/dos.h"
#include "platform/dosfs/dos_probe.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/long_transfers.h"
#include "platform/iso/iso_image.h"
#include "platform/pc/pc.h"
#include "tests/support/bin_cue_builder.h"

namespace {

using namespace vpc::iso;

const int DEPTH_MAX = 6;
const int LISTINGS_MAX = 48;
const uint32_t READ_MAX = 1u << 17;

void checkName(const std::string &name) {
    FUZZ_CHECK(name.find(';') == std::string::npos, "a name kept its version: " + name);
    for (char c : name)
        FUZZ_CHECK(!(c >= 'a' && c <= 'z'), "a name is not upper case: " + name);
}

void readFile(IsoImage &image, const IsoEntry &e) {
    uint32_t want = std::min(e.sizeBytes, READ_MAX);
    std::vector<uint8_t> whole(want + 1);
    uint32_t done = 0xFFFFFFFF;
    IsoError err = image.read(e, 0, whole.data(), want + 1, &done);
    if (err != IsoError::None) {
        FUZZ_CHECK(done == 0, "a failed read reported bytes");
        return;
    }
    uint32_t expect = std::min<uint64_t>(want + 1, e.sizeBytes);
    FUZZ_CHECK(done == expect, "a read was short before the end of the file");
    if (want < 2) return;
    // The same bytes from an offset inside the first block or beyond it.
    uint32_t offset = want > 3000 ? 2999 : want / 2;
    std::vector<uint8_t> part(want - offset);
    uint32_t got = 0;
    FUZZ_CHECK(image.read(e, offset, part.data(), uint32_t(part.size()), &got) == IsoError::None,
               "a file that read whole failed at an offset");
    FUZZ_CHECK(got == part.size(), "a read at an offset was short");
    FUZZ_CHECK(std::memcmp(part.data(), whole.data() + offset, part.size()) == 0,
               "a read at an offset gave other bytes");
}

using fuzz::StillDriver;

fuzz::Sandbox *box = nullptr;
StillDriver *driver = nullptr;

uint32_t getLong(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the file path through DOS calls; the bytes read.
uint64_t dosReadFile(const std::string &path) {
    uint16_t h = 0;
    if (dosOpen(path.c_str(), 0, &h) != 0) return 0;
    std::vector<uint8_t> buf(1 << 16);
    uint64_t total = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t done = 0;
        if (dosReadLong(h, buf.data(), uint32_t(buf.size()), &done) != 0) {
            FUZZ_CHECK(done == 0, "a failed DOS read reported bytes");
            break;
        }
        total += done;
        if (done < buf.size()) break;
    }
    dosClose(h);
    return total;
}

// Every entry under dir ("E:" and its path) through find first and next.
void dosWalk(const std::string &dir, int depth, int *listings) {
    if (depth > DEPTH_MAX || ++*listings > LISTINGS_MAX) return;
    FindRecord rec;
    std::vector<std::string> subdirs;
    int entries = 0;
    for (int16_t e = dosFindFirst((dir + "\\*.*").c_str(), 0x16, &rec); e == 0 && entries < 64;
         e = dosFindNext(&rec), entries++) {
        std::string name = rec.name;
        if (name == "." || name == "..") continue;
        FUZZ_CHECK(vpc::isKeptDosName(name), "DOS sees a name that is no 8.3 name: " + name);
        if (rec.attributes & ATTR_DIRECTORY) {
            subdirs.push_back(name);
            continue;
        }
        uint64_t read = dosReadFile(dir + "\\" + name);
        FUZZ_CHECK(read <= getLong(rec.sizeBytes), "DOS read more than the file's size");
    }
    for (const std::string &sub : subdirs) {
        std::string path = dir + "\\" + sub;
        if (dosChangeDir(path.c_str()) == 0) dosWalk(path, depth + 1, listings);
    }
}

void walk(IsoImage &image, std::vector<std::string> &dir, int *listings) {
    if (int(dir.size()) > DEPTH_MAX || ++*listings > LISTINGS_MAX) return;
    std::vector<IsoEntry> entries;
    if (image.list(dir, &entries) != IsoError::None) return;
    for (const IsoEntry &e : entries) {
        checkName(e.name);
        if (e.directory) {
            dir.push_back(e.name);
            walk(image, dir, listings);
            dir.pop_back();
        } else {
            readFile(image, e);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    box = new fuzz::Sandbox("iso");
    std::atexit([] {
        vpc::powerOff();
        delete box;
    });
    driver = new StillDriver;
    mkdir(box->path("c").c_str(), 0755);
    vpc::unmapAllDrives();
    std::string error;
    if (!vpc::mapDrive('C', box->path("c"), vpc::DriveKind::FixedDisk, &error))
        fuzz::invariantFailed(error);
    vpc::MachineConfig config;
    config.startTicks = 0;
    vpc::powerOn(config, driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vpc::dosServiceReset();
    int fds = fuzz::openFdCount();
    int fd = memfd_create("image", MFD_CLOEXEC);
    if (fd < 0) return 0;
    for (size_t put = 0; put < size;) {
        ssize_t n = write(fd, data + put, size - put);
        if (n <= 0) break;
        put += size_t(n);
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    {
        IsoError err = IsoError::None;
        std::string why;
        auto image = IsoImage::open(path, &err, &why);
        FUZZ_CHECK(image || err != IsoError::None, "an open failed without a reason");
        if (image) {
            std::vector<std::string> dir;
            int listings = 0;
            walk(*image, dir, &listings);
        }
    }
    close(fd);
    // The same image as drive E, through the DOS file service.
    std::string image = box->path("cd.iso");
    fuzz::writeHostFile(image, std::vector<uint8_t>(data, data + size));
    if (vpc::mapDrive('E', image, vpc::DriveKind::CdRom, nullptr)) {
        int listings = 0;
        dosWalk("E:", 0, &listings);
    }
    // The same bytes as the data track of a BIN/CUE image.
    iso_test::BinCue form;
    form.format = iso_test::SectorFormat(size % 3);
    form.audioAfter = size / 3 % 2;
    form.audioSectors = 3;
    std::string cue = iso_test::writeBinCue(image, box->path("disc"), form);
    {
        IsoError err = IsoError::None;
        auto disc = IsoImage::open(cue, &err, nullptr);
        FUZZ_CHECK(disc || err != IsoError::None, "a BIN/CUE open failed without a reason");
        if (disc) {
            std::vector<std::string> dir;
            int listings = 0;
            walk(*disc, dir, &listings);
        }
    }
    if (vpc::mapDrive('F', cue, vpc::DriveKind::CdRom, nullptr)) {
        int listings = 0;
        dosWalk("F:", 0, &listings);
    }
    vpc::dosServiceReset();
    FUZZ_CHECK(fuzz::openFdCount() == fds, "a file descriptor leaked");
    return 0;
}
