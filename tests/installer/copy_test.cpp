// copyFile: exact copies across the chunk boundaries, the failures that
// stop a copy before it starts, and the read, write and close failures that
// must not pass for a complete copy.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "installer/copy.h"
#include "platform/api/runtime.h"
#include "platform/dosfs/faults.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "platform/runtime/stream_table.h"
#include "tests/installer/temp_drives.h"
#include "tests/support/harness.h"

namespace {

using installer_test::bytesOf;
using installer_test::readFile;
using installer_test::writeFile;
namespace fs = std::filesystem;

const int STREAM_COUNT = 8; // the runtime's stream table
const size_t STREAM_BUFFER = KELD_STREAM_BUFFER;
// Several buffers' worth and a little more: four writes of the target.
const size_t BIG = 3 * STREAM_BUFFER + 3000;

class Copy : public testing::Test {
  protected:
    installer_test::TempDrives drives;
    std::string c;
    std::unique_ptr<harness::Machine> m;

    void start(uint32_t heapBytes = 64 * 1024) {
        c = drives.map('C', vpc::DriveKind::FixedDisk);
        harness::Options o;
        o.heapBytes = heapBytes;
        m = std::make_unique<harness::Machine>(o);
    }
    // Every stream of the runtime can be opened at once: none was left open.
    bool allStreamsFree() {
        return m->run([] {
            Stream *open[STREAM_COUNT];
            bool all = true;
            for (Stream *&s : open) {
                s = streamOpen("C:\\SRC.DAT", "rb");
                all = all && s != nullptr;
            }
            for (Stream *s : open)
                if (s != nullptr) streamClose(s);
            return all;
        });
    }
    int32_t copy(const char *target = "C:\\OUT.DAT", const char *source = "C:\\SRC.DAT") {
        return m->run([&] { return copyFile(target, source); });
    }
};

class CopySize : public Copy, public testing::WithParamInterface<size_t> {};

TEST_P(CopySize, CopiesEveryByteAndCountsThem) {
    start();
    std::vector<uint8_t> data = bytesOf(GetParam(), uint32_t(GetParam()));
    writeFile(c + "/SRC.DAT", data);
    EXPECT_EQ(copy(), int32_t(GetParam()));
    EXPECT_EQ(readFile(c + "/OUT.DAT"), data);
    EXPECT_EQ(vpc::heapInUse(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopySize,
                         testing::Values(0, 1, 10239, 10240, 10241, 3 * 10240, STREAM_BUFFER + 1,
                                         5 * 1024 * 1024 + 3));

TEST_F(Copy, OverwritesAndShortensAnExistingTarget) {
    start();
    std::vector<uint8_t> data = bytesOf(100, 1);
    writeFile(c + "/SRC.DAT", data);
    writeFile(c + "/OUT.DAT", bytesOf(50000, 2));
    EXPECT_EQ(copy(), 100);
    EXPECT_EQ(readFile(c + "/OUT.DAT"), data);
}

TEST_F(Copy, MissingSourceCreatesNoTarget) {
    start();
    EXPECT_EQ(copy(), COPY_FAILED);
    EXPECT_FALSE(fs::exists(c + "/OUT.DAT"));
}

TEST_F(Copy, NoHeapForTheBufferRemovesTheEmptyTarget) {
    start(COPY_CHUNK_BYTES - 1);
    writeFile(c + "/SRC.DAT", bytesOf(10, 3));
    EXPECT_EQ(copy(), COPY_FAILED);
    EXPECT_FALSE(fs::exists(c + "/OUT.DAT"));
    EXPECT_TRUE(allStreamsFree());
}

// Faults of the DOS calls under the streams (no critical error involved).
struct FaultCase {
    const char *name;
    vpc::FaultOp op;
    int nth;
    vpc::FaultKind kind;
    size_t size;       // of the source
    bool targetExists; // afterwards
};

void PrintTo(const FaultCase &f, std::ostream *out) {
    *out << f.name;
}

class CopyFault : public Copy, public testing::WithParamInterface<FaultCase> {};

TEST_P(CopyFault, FailsTheCopy) {
    const FaultCase &f = GetParam();
    start();
    writeFile(c + "/SRC.DAT", bytesOf(f.size, 4));
    ASSERT_TRUE(vpc::injectFault(f.op, f.nth, f.kind));
    EXPECT_EQ(copy(), COPY_FAILED);
    EXPECT_EQ(fs::exists(c + "/OUT.DAT"), f.targetExists);
    EXPECT_EQ(vpc::heapInUse(), 0u);
    EXPECT_TRUE(allStreamsFree());
}

using vpc::FaultKind;
using vpc::FaultOp;
INSTANTIATE_TEST_SUITE_P(
    Faults, CopyFault,
    testing::Values(
        FaultCase{"SourceNotOpened", FaultOp::Open, 1, FaultKind::AccessDenied, 10, false},
        FaultCase{"TargetNotCreated", FaultOp::Create, 1, FaultKind::AccessDenied, 10, false},
        // The first read fails: nothing was read, yet the copy is no success.
        FaultCase{"FirstReadFails", FaultOp::Read, 1, FaultKind::AccessDenied, 10, true},
        // A later read fails after whole chunks went out.
        FaultCase{"LaterReadFails", FaultOp::Read, 2, FaultKind::AccessDenied, BIG, true},
        // A full disk: the write stores nothing.
        FaultCase{"DiskFull", FaultOp::Write, 1, FaultKind::DiskFull, BIG, true},
        FaultCase{"LastWriteStoresNothing", FaultOp::Write, 4, FaultKind::DiskFull, BIG, true},
        // Closing the target (the second close) flushes its last bytes.
        FaultCase{"TargetNotClosed", FaultOp::Close, 2, FaultKind::DiskFull, 10, true}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

} // namespace
