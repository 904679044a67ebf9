// The image reader (libiso9660 with our decoding of the directory records)
// on arbitrary image files. The input is the image. Every directory that
// can be reached (to a bounded depth) is listed and every file in it read,
// whole and at an offset. Checked on every input:
//   - no crash, hang or sanitizer report, whatever the records say;
//   - a read gives exactly the bytes the file holds from its offset, or
//     fails whole: a successful read is short only at the end of the file,
//     and reading again at another offset gives the same bytes;
//   - names are upper case, without a version; no file descriptor leaks.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/sandbox.h"
#include "platform/iso/iso_image.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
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
    FUZZ_CHECK(fuzz::openFdCount() == fds, "a file descriptor leaked");
    return 0;
}
