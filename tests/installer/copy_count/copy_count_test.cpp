// copyFile's count at the top of the 32-bit range, over stand-in streams
// that deliver byte counts without bytes: a file of 4 GiB would cost
// minutes on a real disk. This program links copy.cpp alone, with the
// stand-ins below in place of the runtime.
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include <gtest/gtest.h>

#include "installer/copy.h"
#include "platform/api/runtime.h"

// One stand-in stream: the source delivers sizeBytes, the target counts.
struct Stream {
    uint64_t sizeBytes = 0;
    uint64_t doneBytes = 0;
    bool eof = false;
    bool error = false;
    uint64_t failAtBytes = UINT64_MAX; // a read from here on fails
};

namespace {
Stream source;
Stream target;
uint64_t writtenBytes = 0;
} // namespace

Stream *streamOpen(const char *, const char *mode) {
    return mode[0] == 'r' ? &source : &target;
}

size_t streamRead(void *, size_t size, size_t count, Stream *s) {
    if (s->doneBytes + size * count > s->failAtBytes) {
        s->eof = s->error = true;
        return 0;
    }
    uint64_t left = s->sizeBytes - s->doneBytes;
    size_t n = left < count ? size_t(left) : count;
    s->doneBytes += n;
    if (n < count) s->eof = true;
    return n;
}

size_t streamWrite(const void *, size_t, size_t count, Stream *) {
    writtenBytes += count;
    return count;
}

int16_t streamEof(Stream *s) {
    return s->eof ? 1 : 0;
}
int16_t streamError(Stream *s) {
    return s->error ? 1 : 0;
}
int16_t streamClose(Stream *) {
    return 0;
}
int16_t removeFile(const char *) {
    return 0;
}
void *heapAlloc(size_t sizeBytes) {
    return std::malloc(sizeBytes);
}
void heapFree(void *block) {
    std::free(block);
}

namespace {

struct CountCase {
    uint64_t sizeBytes;
    uint64_t failAtBytes;
    int32_t result;
};

void PrintTo(const CountCase &c, std::ostream *out) {
    *out << std::hex << c.sizeBytes << "h bytes";
    if (c.failAtBytes != UINT64_MAX) *out << ", read fails at " << c.failAtBytes << "h";
}

class LargestFile : public testing::TestWithParam<CountCase> {};

TEST_P(LargestFile, CountsAndFailsAsTheSizeSays) {
    const CountCase &c = GetParam();
    source = Stream{c.sizeBytes, 0, false, false, c.failAtBytes};
    target = Stream{};
    writtenBytes = 0;
    EXPECT_EQ(copyFile("C:\\OUT.DAT", "D:\\SRC.DAT"), c.result);
    if (c.result != COPY_FAILED) {
        EXPECT_EQ(writtenBytes, c.sizeBytes);
    }
}

const uint64_t LAST_CHUNK_START = 0xFFFFFFFFull / COPY_CHUNK_BYTES * COPY_CHUNK_BYTES;

INSTANTIATE_TEST_SUITE_P(Sizes, LargestFile,
                         testing::Values(
                             // The largest file: a complete copy, never the failure mark.
                             CountCase{0xFFFFFFFFull, UINT64_MAX, int32_t(0xFFFFFFFEu)},
                             CountCase{0xFFFFFFFEull, UINT64_MAX, int32_t(0xFFFFFFFEu)},
                             CountCase{0x7FFFFFFFull, UINT64_MAX, 0x7FFFFFFF},
                             CountCase{0x80000000ull, UINT64_MAX, int32_t(0x80000000u)},
                             // A read that fails on the last chunk still fails the copy.
                             CountCase{0xFFFFFFFFull, LAST_CHUNK_START, COPY_FAILED}));

} // namespace
