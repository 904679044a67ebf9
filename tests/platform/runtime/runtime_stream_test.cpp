// Byte streams over the DOS service: round trips of many sizes, the end
// of file and error states, and failures that must not pass as success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/runtime.h"
#include "platform/dosfs/faults.h"
#include "platform/runtime/stream_table.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::bytesOf;
using dos_test::DosTest;

const size_t BUFFER = KELD_STREAM_BUFFER; // a stream's buffer
const size_t CHUNK = 10240;               // the installer's reads

// The reads of a file of size bytes in chunks: whole ones, then the rest
// (0 when it divides evenly), as the installer sees them.
std::vector<size_t> chunkReads(size_t size) {
    std::vector<size_t> reads(size / CHUNK, CHUNK);
    reads.push_back(size % CHUNK);
    return reads;
}

class Streams : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', vpc::DriveKind::FixedDisk);
        machine();
    }
    std::string c_;
};

// Copies src to dst the way the installer does: 10240-byte reads until a
// read delivers less, each chunk written at once.
long copyLikeTheInstaller(const char *dst, const char *src, std::vector<size_t> *reads) {
    Stream *in = streamOpen(src, "rb");
    if (!in) return -1;
    Stream *out = streamOpen(dst, "wb");
    if (!out) {
        streamClose(in);
        return -1;
    }
    std::vector<char> buf(10240);
    long total = 0;
    size_t n = streamRead(buf.data(), 1, buf.size(), in);
    reads->push_back(n);
    while (!streamEof(in)) {
        total += long(n);
        streamWrite(buf.data(), 1, n, out);
        n = streamRead(buf.data(), 1, buf.size(), in);
        reads->push_back(n);
    }
    total += long(n);
    streamWrite(buf.data(), 1, n, out);
    EXPECT_EQ(streamClose(in), 0);
    EXPECT_EQ(streamClose(out), 0);
    return total;
}

// Each case also counts the DOS reads: the first chunk goes straight to
// the caller, then the buffer takes what is left up to its own size in the
// file (so that every later read starts at a multiple of it), then a
// buffer's worth at a time; a read that comes up short is the end of the
// file, so DOS is asked once more only when the file ends at such a
// multiple.
TEST_F(Streams, RoundTripsOfManySizes) {
    struct Case {
        size_t size;
        std::vector<size_t> reads;
        int dosReads;
    };
    const Case cases[] = {
        {0, {0}, 1},
        {1, {1}, 1},
        {4000, {4000}, 1},
        {10240, {10240, 0}, 2},
        {10241, {10240, 1}, 2},
        // Less than a buffer, a buffer's worth, and a chunk across the
        // buffer's end.
        {BUFFER - 512, chunkReads(BUFFER - 512), 2},
        {BUFFER, chunkReads(BUFFER), 3},
        {BUFFER + 512, chunkReads(BUFFER + 512), 3},
        {CHUNK + BUFFER, chunkReads(CHUNK + BUFFER), 3},
        {3 * BUFFER + 1, {}, 5},
    };
    for (const Case &c : cases) {
        std::string data = bytesOf(c.size, uint32_t(c.size));
        writeHost(c_ + "/SRC.BIN", data);
        std::vector<size_t> reads;
        int before = vpc::faultOpCount(vpc::FaultOp::Read);
        EXPECT_EQ(copyLikeTheInstaller("C:\\DST.BIN", "C:\\SRC.BIN", &reads), long(c.size));
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Read) - before, c.dosReads) << c.size;
        if (!c.reads.empty()) {
            EXPECT_EQ(reads, c.reads) << c.size;
        }
        EXPECT_TRUE(readHost(c_ + "/DST.BIN") == data) << "contents differ, size " << c.size;
    }
}

// A copy's writes end at multiples of the buffer's size in the file after
// the first chunk, which goes straight through: the third write of a copy
// that fails leaves exactly one buffer's worth in the file, not a chunk
// and a buffer's worth.
TEST_F(Streams, WritesEndAtMultiplesOfTheBuffer) {
    std::string data = bytesOf(3 * BUFFER, 5);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Write, 3, vpc::FaultKind::WriteError));
    Stream *out = streamOpen("C:\\OUT.BIN", "wb");
    ASSERT_NE(out, nullptr);
    for (size_t put = 0; put < data.size() && !streamError(out); put += CHUNK)
        streamWrite(data.data() + put, 1, std::min(CHUNK, data.size() - put), out);
    EXPECT_NE(streamClose(out), 0);
    EXPECT_EQ(readHost(c_ + "/OUT.BIN"), data.substr(0, BUFFER));
}

TEST_F(Streams, LargeAndOddTransfersInOneCall) {
    // Transfers of more than a buffer go straight between caller and DOS.
    const size_t big = BUFFER + BUFFER / 2, size = 2 * BUFFER + 100000;
    std::string data = bytesOf(size, 7);
    Stream *out = streamOpen("BIG.BIN", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(streamWrite(data.data(), 1, 3, out), 3u);
    EXPECT_EQ(streamWrite(data.data() + 3, 1, big, out), big);
    EXPECT_EQ(streamWrite(data.data() + 3 + big, size - 3 - big, 1, out), 1u);
    EXPECT_EQ(streamError(out), 0);
    EXPECT_EQ(streamClose(out), 0);
    EXPECT_TRUE(readHost(c_ + "/BIG.BIN") == data);

    Stream *in = streamOpen("big.bin", "rb");
    ASSERT_NE(in, nullptr);
    std::string back(size + 1, '\0');
    EXPECT_EQ(streamRead(&back[0], 1, 5, in), 5u);
    EXPECT_EQ(streamRead(&back[5], 1, big, in), big);
    EXPECT_EQ(streamEof(in), 0);
    // Elements of 4 bytes: the last element is cut short, and not counted.
    size_t left = size - 5 - big;
    ASSERT_NE(left % 4, 0u);
    EXPECT_EQ(streamRead(&back[5 + big], 4, left / 4 + 1000, in), left / 4);
    EXPECT_NE(streamEof(in), 0);
    EXPECT_EQ(streamError(in), 0);
    EXPECT_EQ(streamClose(in), 0);
    back.resize(size);
    EXPECT_TRUE(back == data);
}

// A transfer at least as large as the buffer is one DOS call, after what
// the buffer holds: the buffered bytes are delivered first, or written out
// first. A short read is the end of the file, and no read after it asks
// DOS again.
TEST_F(Streams, LargeTransfersAreOneDosCallAfterTheBufferedBytes) {
    struct Step {
        size_t bytes; // asked for
        size_t moved; // the stream's answer
        int dosCalls; // DOS reads or writes it took
    };
    const size_t size = 3 * BUFFER + 100;
    std::string data = bytesOf(size, 11);

    const Step writes[] = {
        {3, 3, 0},                   // held
        {2 * BUFFER, 2 * BUFFER, 2}, // the 3 bytes, then the large write whole
        {BUFFER, BUFFER, 1},         // exactly a buffer: straight to DOS
        {97, 97, 0},                 // held until the close
    };
    Stream *out = streamOpen("BIG.BIN", "wb");
    ASSERT_NE(out, nullptr);
    size_t at = 0;
    for (const Step &w : writes) {
        int before = vpc::faultOpCount(vpc::FaultOp::Write);
        EXPECT_EQ(streamWrite(data.data() + at, 1, w.bytes, out), w.moved) << w.bytes;
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Write) - before, w.dosCalls) << w.bytes;
        at += w.moved;
    }
    ASSERT_EQ(at, size);
    int before = vpc::faultOpCount(vpc::FaultOp::Write);
    EXPECT_EQ(streamClose(out), 0);
    EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Write) - before, 1);
    ASSERT_TRUE(readHost(c_ + "/BIG.BIN") == data);

    const Step reads[] = {
        {5, 5, 1},                              // the buffer filled
        {2 * BUFFER, 2 * BUFFER, 1},            // the buffer's rest, then one read
        {2 * BUFFER, size - 5 - 2 * BUFFER, 1}, // short: the end of the file
        {10, 0, 0},
    };
    Stream *in = streamOpen("BIG.BIN", "rb");
    ASSERT_NE(in, nullptr);
    std::string back(size + 2 * BUFFER, '\0');
    at = 0;
    for (const Step &r : reads) {
        before = vpc::faultOpCount(vpc::FaultOp::Read);
        EXPECT_EQ(streamRead(&back[at], 1, r.bytes, in), r.moved) << r.bytes;
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Read) - before, r.dosCalls) << r.bytes;
        EXPECT_EQ(streamEof(in) != 0, r.moved < r.bytes) << r.bytes;
        at += r.moved;
    }
    EXPECT_EQ(streamError(in), 0);
    EXPECT_EQ(streamClose(in), 0);
    back.resize(at);
    EXPECT_TRUE(back == data);
}

// A stream's first transfer of a sector or more goes straight to DOS, so a
// small file's copy passes no byte through the buffers; after it, and for
// a smaller first one, the buffer holds what is less than a buffer.
TEST_F(Streams, AFirstTransferOfASectorOrMoreGoesStraightToDos) {
    struct Case {
        size_t first, second; // bytes of two transfers
        int firstCalls;       // DOS calls the first took
        int secondCalls;      // and the second, with the close or the end
    };
    const Case writes[] = {
        {4000, 0, 1, 0},  // one write, nothing left for the close
        {512, 600, 1, 1}, // the second held until the close
        {511, 600, 0, 1}, // both held, written by the close in one
        {0, 4000, 0, 1},  // nothing moved: the second is the first
    };
    for (const Case &c : writes) {
        std::string data = bytesOf(c.first + c.second, uint32_t(c.first));
        Stream *out = streamOpen("DST.BIN", "wb");
        ASSERT_NE(out, nullptr);
        int before = vpc::faultOpCount(vpc::FaultOp::Write);
        EXPECT_EQ(streamWrite(data.data(), 1, c.first, out), c.first);
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Write) - before, c.firstCalls) << c.first;
        before = vpc::faultOpCount(vpc::FaultOp::Write);
        EXPECT_EQ(streamWrite(data.data() + c.first, 1, c.second, out), c.second);
        EXPECT_EQ(streamClose(out), 0);
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Write) - before, c.secondCalls) << c.first;
        EXPECT_TRUE(readHost(c_ + "/DST.BIN") == data) << c.first;
    }
    const Case reads[] = {
        {4000, 0, 1, 0},  // all of a 4000-byte file: short, its end
        {512, 600, 1, 1}, // the second fills the buffer
        {511, 600, 1, 0}, // the first filled the buffer, the second is in it
    };
    std::string data = bytesOf(4000, 5);
    writeHost(c_ + "/SRC.BIN", data);
    for (const Case &c : reads) {
        Stream *in = streamOpen("SRC.BIN", "rb");
        ASSERT_NE(in, nullptr);
        std::string back(c.first + c.second, '\0');
        int before = vpc::faultOpCount(vpc::FaultOp::Read);
        EXPECT_EQ(streamRead(&back[0], 1, c.first, in), c.first);
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Read) - before, c.firstCalls) << c.first;
        before = vpc::faultOpCount(vpc::FaultOp::Read);
        EXPECT_EQ(streamRead(&back[c.first], 1, c.second, in), c.second);
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Read) - before, c.secondCalls) << c.first;
        EXPECT_TRUE(back == data.substr(0, back.size())) << c.first;
        EXPECT_EQ(streamClose(in), 0);
    }
}

// A large read that fails still hands over the bytes the buffer held, and
// leaves the error and end states.
TEST_F(Streams, AFailedLargeReadKeepsTheBufferedBytes) {
    std::string data = bytesOf(3 * BUFFER, 12);
    writeHost(c_ + "/SRC.BIN", data);
    Stream *in = streamOpen("SRC.BIN", "rb");
    ASSERT_NE(in, nullptr);
    std::string back(2 * BUFFER, '\0');
    EXPECT_EQ(streamRead(&back[0], 1, 5, in), 5u);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Read, 1, vpc::FaultKind::ReadError));
    EXPECT_EQ(streamRead(&back[5], 1, 2 * BUFFER, in), BUFFER - 5);
    EXPECT_NE(streamError(in), 0);
    EXPECT_NE(streamEof(in), 0);
    EXPECT_EQ(streamClose(in), 0);
    EXPECT_TRUE(back.compare(0, BUFFER, data, 0, BUFFER) == 0);
}

// A count whose size in bytes does not fit a size_t reads what there is:
// the product is not allowed to wrap round to a few bytes.
TEST_F(Streams, CountsBeyondTheAddressSpaceReadToTheEnd) {
    writeHost(c_ + "/TEN.BIN", "0123456789");
    Stream *in = streamOpen("TEN.BIN", "rb");
    ASSERT_NE(in, nullptr);
    char back[16] = {};
    EXPECT_EQ(streamRead(back, 2, SIZE_MAX / 2 + 2, in), 5u); // 2 x that wraps to 2
    EXPECT_EQ(std::string(back), "0123456789");
    EXPECT_NE(streamEof(in), 0);
    EXPECT_EQ(streamClose(in), 0);
}

TEST_F(Streams, OpenFailures) {
    EXPECT_EQ(streamOpen("NOSUCH.BIN", "rb"), nullptr);
    EXPECT_EQ(streamOpen("\\NODIR\\NEW.BIN", "wb"), nullptr);
    writeHost(c_ + "/A.TXT", "a");
    for (const char *mode : {"r", "w", "a", "r+b", "rt", ""})
        EXPECT_EQ(streamOpen("A.TXT", mode), nullptr) << mode;
    // Every record taken: the next open fails, a close frees one again.
    std::vector<Stream *> open;
    while (Stream *s = streamOpen("A.TXT", "rb"))
        open.push_back(s);
    EXPECT_GE(open.size(), 2u);
    EXPECT_LE(open.size(), 15u);
    EXPECT_EQ(streamClose(open.back()), 0);
    open.pop_back();
    Stream *again = streamOpen("A.TXT", "rb");
    EXPECT_NE(again, nullptr);
    streamClose(again);
    for (Stream *s : open)
        streamClose(s);
    EXPECT_EQ(streamClose(nullptr), -1);
}

// The reset between runs (the fuzzers run the program many times in one
// process) frees every record and forgets the error states.
TEST_F(Streams, AResetForgetsEveryRecord) {
    writeHost(c_ + "/A.TXT", "a");
    std::vector<Stream *> open;
    while (Stream *s = streamOpen("A.TXT", "rb"))
        open.push_back(s);
    ASSERT_GE(open.size(), 2u);
    for (Stream *s : open)
        EXPECT_EQ(streamWrite("x", 1, 1, s), 0u);
    streamReset();
    vpc::dosServiceReset(); // the handles go with the machine's reset
    std::vector<Stream *> again;
    while (Stream *s = streamOpen("A.TXT", "rb")) {
        EXPECT_EQ(streamError(s), 0);
        again.push_back(s);
    }
    EXPECT_EQ(again.size(), open.size());
    for (Stream *s : again)
        streamClose(s);
}

TEST_F(Streams, WrongDirectionSetsTheErrorState) {
    writeHost(c_ + "/A.TXT", "abc");
    Stream *in = streamOpen("A.TXT", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(streamWrite("x", 1, 1, in), 0u);
    EXPECT_NE(streamError(in), 0);
    streamClose(in);
    Stream *out = streamOpen("B.TXT", "wb");
    char c;
    EXPECT_EQ(streamRead(&c, 1, 1, out), 0u);
    EXPECT_NE(streamError(out), 0);
    streamClose(out);
}

TEST_F(Streams, AReadErrorSetsErrorAndEnd) {
    writeHost(c_ + "/SRC.BIN", bytesOf(30000, 1));
    Stream *in = streamOpen("SRC.BIN", "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> buf(10240);
    // No handler hooked: the critical error fails the read.
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Read, 1, vpc::FaultKind::ReadError));
    EXPECT_EQ(streamRead(buf.data(), 1, buf.size(), in), 0u);
    EXPECT_NE(streamEof(in), 0);
    EXPECT_NE(streamError(in), 0);
    EXPECT_EQ(streamClose(in), 0);
}

TEST_F(Streams, FailedOrShortWritesAreReportedAtTheLatestByClose) {
    struct Case {
        vpc::FaultKind kind;
        int nth;
        size_t bytes;
    };
    const Case cases[] = {
        {vpc::FaultKind::DiskFull, 1, 100},        // the final flush stores nothing
        {vpc::FaultKind::WriteError, 1, 100},      // the final flush fails
        {vpc::FaultKind::DiskFull, 1, 3 * BUFFER}, // a large write straight to DOS
        {vpc::FaultKind::AccessDenied, 1, 3 * BUFFER},
        // Buffered bytes, then a large write: the flush before it is the
        // first DOS write, the large one the second.
        {vpc::FaultKind::DiskFull, 1, 100 + 3 * BUFFER},
        {vpc::FaultKind::AccessDenied, 2, 100 + 3 * BUFFER},
    };
    for (const Case &c : cases) {
        Stream *out = streamOpen("DST.BIN", "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Write, c.nth, c.kind));
        std::string data = bytesOf(c.bytes, 3);
        size_t first = c.bytes % BUFFER;
        streamWrite(data.data(), 1, first, out);
        streamWrite(data.data() + first, 1, data.size() - first, out);
        EXPECT_EQ(streamClose(out), -1) << int(c.kind) << " " << c.bytes;
        vpc::clearFaults();
    }
    // A failing close of the handle too.
    Stream *out = streamOpen("DST.BIN", "wb");
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Close, 1, vpc::FaultKind::WriteError));
    EXPECT_EQ(streamClose(out), -1);
}

TEST_F(Streams, RemoveFile) {
    writeHost(c_ + "/GONE.TXT", "x");
    EXPECT_EQ(removeFile("gone.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(c_ + "/GONE.TXT"));
    EXPECT_EQ(removeFile("gone.txt"), -1);
}

} // namespace
