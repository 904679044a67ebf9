// Writes through a handle are gathered before they reach the host file:
// whatever the sizes of the writes, the file ends up byte for byte what
// was written, and every other way of looking at the file (a second
// handle, a listing, a read or a truncation through the same handle)
// already sees the bytes written before the close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::bytesOf;
using dos_test::DosTest;
namespace fs = std::filesystem;

class WriteBehind : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', vpc::DriveKind::FixedDisk);
        hookCriticalErrors();
    }
    // Writes data through h in pieces of the given sizes, the last one
    // repeated until all is written.
    static void writeInPieces(uint16_t h, const std::string &data,
                              const std::vector<size_t> &pieces) {
        size_t at = 0, i = 0;
        while (at < data.size()) {
            size_t n = pieces[i < pieces.size() ? i : pieces.size() - 1];
            if (n > data.size() - at) n = data.size() - at;
            uint16_t done = 0;
            ASSERT_EQ(dosWrite(h, data.data() + at, uint16_t(n), &done), 0);
            ASSERT_EQ(done, n);
            at += n;
            i++;
        }
    }
    std::string readAll(const char *path) {
        uint16_t h, done;
        std::string got;
        if (dosOpen(path, 0, &h) != 0) return "(cannot open)";
        char buf[40000];
        while (dosRead(h, buf, sizeof buf, &done) == 0 && done > 0)
            got.append(buf, done);
        dosClose(h);
        return got;
    }
    std::string c_;
};

struct PieceCase {
    const char *name;
    size_t bytes;
    std::vector<size_t> pieces;
};

void PrintTo(const PieceCase &c, std::ostream *os) {
    *os << c.name << " (" << c.bytes << " bytes)";
}

class WriteSizes : public WriteBehind, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(WriteSizes, TheFileHoldsExactlyWhatWasWritten) {
    const PieceCase &c = GetParam();
    std::string data = bytesOf(c.bytes, uint32_t(c.bytes));
    uint16_t h;
    ASSERT_EQ(dosCreate("C:\\OUT.BIN", 0, &h), 0);
    writeInPieces(h, data, c.pieces);
    ASSERT_EQ(dosClose(h), 0);
    EXPECT_TRUE(readHost(c_ + "/OUT.BIN") == data) << "the host file differs";
    EXPECT_TRUE(critical_.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteSizes,
    ::testing::Values(PieceCase{"Empty", 0, {1}}, PieceCase{"OneByte", 1, {1}},
                      PieceCase{"JustUnderABlock", 262143, {65535}},
                      PieceCase{"ExactlyABlock", 262144, {65536 - 1, 1}},
                      PieceCase{"OneByteOverABlock", 262145, {65024}},
                      PieceCase{"StreamSizedPieces", 1000000, {65024}},
                      PieceCase{"OddPiecesAcrossBoundaries", 700001, {1, 4097, 65535, 12345}},
                      PieceCase{"OneLargeThenSmall", 600000, {65535, 65535, 65535, 65535, 3}}),
    [](const ::testing::TestParamInfo<PieceCase> &info) { return std::string(info.param.name); });

TEST_F(WriteBehind, ASecondHandleAndAListingSeeTheBytesBeforeTheClose) {
    std::string data = bytesOf(300000, 7);
    uint16_t h;
    ASSERT_EQ(dosCreate("C:\\OUT.BIN", 0, &h), 0);
    writeInPieces(h, data, {50000});
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("C:\\OUT.BIN", 0, &rec), 0);
    uint32_t listed = rec.sizeBytes[0] | rec.sizeBytes[1] << 8 | rec.sizeBytes[2] << 16 |
                      uint32_t(rec.sizeBytes[3]) << 24;
    EXPECT_EQ(listed, data.size());
    EXPECT_TRUE(readAll("C:\\OUT.BIN") == data) << "a second handle reads other bytes";
    ASSERT_EQ(dosClose(h), 0);
    EXPECT_TRUE(readHost(c_ + "/OUT.BIN") == data);
}

TEST_F(WriteBehind, AReadOrATruncationThroughTheHandleComesAfterTheWrites) {
    std::string old = bytesOf(200000, 1), fresh = bytesOf(100000, 2);
    writeHost(c_ + "/OLD.BIN", old);
    uint16_t h, done;
    ASSERT_EQ(dosOpen("C:\\OLD.BIN", 2, &h), 0);
    writeInPieces(h, fresh, {30000});
    // The read goes on from where the writes ended.
    char buf[1000];
    ASSERT_EQ(dosRead(h, buf, sizeof buf, &done), 0);
    ASSERT_EQ(done, sizeof buf);
    EXPECT_EQ(std::string(buf, done), old.substr(100000, 1000));
    writeInPieces(h, fresh.substr(0, 5000), {5000});
    // A write of no bytes ends the file after everything written.
    ASSERT_EQ(dosWrite(h, "", 0, &done), 0);
    ASSERT_EQ(dosClose(h), 0);
    std::string want = fresh + old.substr(100000, 1000) + fresh.substr(0, 5000);
    EXPECT_EQ(fs::file_size(c_ + "/OLD.BIN"), want.size());
    EXPECT_TRUE(readHost(c_ + "/OLD.BIN") == want);
}

TEST_F(WriteBehind, DeletingAFileStillBeingWrittenLeavesNothingBehind) {
    uint16_t h;
    ASSERT_EQ(dosCreate("C:\\GONE.BIN", 0, &h), 0);
    writeInPieces(h, bytesOf(100000, 3), {40000});
    EXPECT_EQ(dosDelete("C:\\GONE.BIN"), 0);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_FALSE(fs::exists(c_ + "/GONE.BIN"));
}

TEST_F(WriteBehind, AResetStoresWhatAnOpenHandleWrote) {
    std::string data = bytesOf(123456, 4);
    uint16_t h;
    ASSERT_EQ(dosCreate("C:\\LEFT.BIN", 0, &h), 0);
    writeInPieces(h, data, {65535});
    machine_.reset(); // power off with the file still open
    EXPECT_TRUE(readHost(c_ + "/LEFT.BIN") == data);
}

} // namespace
