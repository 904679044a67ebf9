// What copyFile costs INSTALL.COM in the counts no emulator can bend: the
// DOS reads and writes, and the bytes moved in memory between DOS's read
// and DOS's write. This program links copy.cpp and the streams
// (platform/runtime/streams.cpp) with the DOS build's block transfer
// (platform/dos/block_transfer.cpp, pieces of at most FE00h bytes), over a
// counting DOS of files in memory and stream buffers as the DOS build
// plans them: FE00h bytes each, or none at all (the streams straight to
// DOS), the two ways platform/dos/stream_buffers.cpp chooses between.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/copy.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/api/transfer.h"
#include "platform/runtime/stream_table.h"

namespace {

const uint32_t DOS_BUFFER = 0xFE00; // each buffer of the DOS build's plan with buffers
const uint32_t MIB = 1 << 20;

struct Counts {
    int reads = 0;      // 3Fh
    int writes = 0;     // 40h
    int others = 0;     // open, create, close
    uint64_t moved = 0; // bytes copied between a stream buffer and the caller
};

struct OpenFile {
    std::string name;
    size_t pos = 0;
};

// The counting DOS: its files, its handles, what was asked of it, and the
// plan of the stream buffers.
struct Dos {
    std::map<std::string, std::string> files;
    std::map<uint16_t, OpenFile> handles;
    uint16_t nextHandle = 5;
    Counts counts;
    uint32_t bufferBytes = DOS_BUFFER;
    std::vector<uint8_t> buffers[KELD_STREAM_COUNT];
};
Dos dos;

} // namespace

int16_t strCompare(const char *a, const char *b) {
    return int16_t(std::strcmp(a, b));
}
void *heapAlloc(size_t sizeBytes) {
    return std::malloc(sizeBytes);
}
void heapFree(void *block) {
    std::free(block);
}

int16_t dosOpen(const char *path, uint8_t, uint16_t *handle) {
    dos.counts.others++;
    if (!dos.files.count(path)) return DOSERR_FILE_NOT_FOUND;
    *handle = dos.nextHandle++;
    dos.handles[*handle] = OpenFile{path, 0};
    return 0;
}
int16_t dosCreate(const char *path, uint16_t, uint16_t *handle) {
    dos.counts.others++;
    dos.files[path].clear();
    *handle = dos.nextHandle++;
    dos.handles[*handle] = OpenFile{path, 0};
    return 0;
}
int16_t dosRead(uint16_t handle, void *buf, uint16_t count, uint16_t *done) {
    dos.counts.reads++;
    OpenFile &f = dos.handles.at(handle);
    const std::string &data = dos.files.at(f.name);
    size_t n = std::min<size_t>(count, data.size() - f.pos);
    std::memcpy(buf, data.data() + f.pos, n);
    f.pos += n;
    *done = uint16_t(n);
    return 0;
}
int16_t dosWrite(uint16_t handle, const void *buf, uint16_t count, uint16_t *done) {
    dos.counts.writes++;
    OpenFile &f = dos.handles.at(handle);
    std::string &data = dos.files.at(f.name);
    data.replace(f.pos, count, static_cast<const char *>(buf), count);
    f.pos += count;
    *done = count;
    return 0;
}
int16_t dosClose(uint16_t handle) {
    dos.counts.others++;
    return dos.handles.erase(handle) == 1 ? 0 : DOSERR_INVALID_HANDLE;
}
int16_t dosDelete(const char *path) {
    dos.counts.others++;
    return dos.files.erase(path) == 1 ? 0 : DOSERR_FILE_NOT_FOUND;
}

// The stream buffers as the DOS build keeps them: one DOS call to fill or
// empty one, the copies to and from the caller's memory counted.
uint32_t streamBufferBytes(int16_t) {
    return dos.bufferBytes;
}
int16_t streamBufferFill(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    dos.buffers[slot].resize(dos.bufferBytes);
    uint16_t moved = 0;
    int16_t err = dosRead(handle, dos.buffers[slot].data(), uint16_t(count), &moved);
    *done = moved;
    return err;
}
int16_t streamBufferDrain(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    uint16_t moved = 0;
    int16_t err = dosWrite(handle, dos.buffers[slot].data(), uint16_t(count), &moved);
    *done = moved;
    return err;
}
void streamBufferGet(int16_t slot, uint32_t at, void *dst, uint32_t n) {
    dos.counts.moved += n;
    std::memcpy(dst, dos.buffers[slot].data() + at, n);
}
void streamBufferPut(int16_t slot, uint32_t at, const void *src, uint32_t n) {
    dos.buffers[slot].resize(dos.bufferBytes);
    dos.counts.moved += n;
    std::memcpy(dos.buffers[slot].data() + at, src, n);
}

namespace {

std::string contents(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        s[i] = char(seed >> 16);
    }
    return s;
}

// The counts of copying one file of size bytes under a plan.
Counts copyOne(size_t size, uint32_t bufferBytes) {
    dos = Dos{};
    dos.bufferBytes = bufferBytes;
    dos.files["D:\\KELDINST\\F.DAT"] = contents(size, uint32_t(size) + 1);
    EXPECT_EQ(copyFile("C:\\KELD\\F.DAT", "D:\\KELDINST\\F.DAT"), int32_t(size));
    EXPECT_TRUE(dos.files["C:\\KELD\\F.DAT"] == dos.files["D:\\KELDINST\\F.DAT"])
        << size << " bytes";
    EXPECT_TRUE(dos.handles.empty());
    return dos.counts;
}

struct PlanCase {
    const char *plan;
    uint32_t bufferBytes;
    size_t size;
    int reads, writes;
    uint64_t moved;
};

void PrintTo(const PlanCase &c, std::ostream *out) {
    *out << c.size << " bytes, " << c.plan;
}

class CopyCalls : public testing::TestWithParam<PlanCase> {};

// Each file also takes its open, create and two closes, in either plan.
TEST_P(CopyCalls, ReadsWritesAndMovesAsThePlanPromises) {
    const PlanCase &c = GetParam();
    Counts n = copyOne(c.size, c.bufferBytes);
    EXPECT_EQ(n.reads, c.reads);
    EXPECT_EQ(n.writes, c.writes);
    EXPECT_EQ(n.moved, c.moved);
    EXPECT_EQ(n.others, 4);
}

// Straight to DOS: a read per chunk (and one that finds the end, where
// the chunks fill the file exactly), a write per chunk, no byte moved.
// With buffers: the first chunk straight each way, then a DOS call per
// buffer's worth each way, every byte after the first chunk moved twice;
// a file smaller than a sector passes through the target's buffer.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CopyCalls,
    testing::Values(
        PlanCase{"straight", 0, 0, 1, 0, 0}, PlanCase{"buffers", DOS_BUFFER, 0, 1, 0, 0},
        PlanCase{"straight", 0, 100, 1, 1, 0}, PlanCase{"buffers", DOS_BUFFER, 100, 1, 1, 100},
        PlanCase{"straight", 0, 4000, 1, 1, 0}, PlanCase{"buffers", DOS_BUFFER, 4000, 1, 1, 0},
        PlanCase{"straight", 0, 10240, 2, 1, 0}, PlanCase{"buffers", DOS_BUFFER, 10240, 2, 1, 0},
        PlanCase{"straight", 0, 10241, 2, 2, 0}, PlanCase{"buffers", DOS_BUFFER, 10241, 2, 2, 2},
        PlanCase{"straight", 0, 10240 + DOS_BUFFER, 8, 8, 0},
        PlanCase{"buffers", DOS_BUFFER, 10240 + DOS_BUFFER, 3, 2, 2 * DOS_BUFFER},
        PlanCase{"straight", 0, MIB, 103, 103, 0},
        PlanCase{"buffers", DOS_BUFFER, MIB, 17, 17, 2 * (MIB - 10240)}));

// The figures of the DOS notes (docs/DOS.md): DOS reads and writes per
// MiB of large files, and bytes moved per byte installed.
TEST(CopyCallsPerMiB, AsTheNotesSay) {
    Counts straight = copyOne(MIB, 0);
    Counts buffered = copyOne(MIB, DOS_BUFFER);
    EXPECT_EQ(straight.reads + straight.writes, 206);
    EXPECT_EQ(buffered.reads + buffered.writes, 34);
    EXPECT_EQ(straight.moved, 0u);
    EXPECT_NEAR(double(buffered.moved) / MIB, 1.98, 0.005);
}

} // namespace
