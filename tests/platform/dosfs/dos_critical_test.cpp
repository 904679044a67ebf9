// Critical errors inside DOS calls: the registers interrupt 24h receives,
// Retry and Fail, the host conditions that raise it and the injected
// faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/vpc_probe.h"
#include "platform/host/vpc_service.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::ctrlCCount;
using dos_test::DosTest;
namespace fs = std::filesystem;

const uint8_t RETRY = 1, FAIL = 3;

class Critical : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', vpc::DriveKind::FixedDisk);
        e_ = map('E', vpc::DriveKind::CdRom, false); // no disc yet
        hookCriticalErrors();
    }
    void insertDisc() { writeHost(e_ + "/KELDINST/GAME.DAT", "game data"); }

    // Checks the registers of the nth 24h call (from 1).
    void expectCall(size_t n, uint8_t drive, uint16_t code, bool write) {
        ASSERT_GE(critical_.calls.size(), n);
        const Regs &r = critical_.calls[n - 1];
        EXPECT_EQ(r.h.ah & 0x80, 0) << "a disk error";
        EXPECT_EQ(r.h.ah & 0x01, write ? 1 : 0) << "write bit";
        EXPECT_EQ(r.h.ah & 0x18, 0x18) << "fail and retry allowed";
        EXPECT_EQ(r.h.al, drive);
        EXPECT_EQ(r.x.di, code);
    }
    std::string c_, e_;
};

TEST_F(Critical, NoDiscThenRetryAfterItIsInGoesOn) {
    critical_.answers = {RETRY, RETRY};
    critical_.onCall = [&](int n) {
        if (n == 2) insertDisc();
    };
    EXPECT_EQ(dosChangeDir("E:\\KELDINST"), 0);
    ASSERT_EQ(critical_.calls.size(), 2u);
    expectCall(1, 4, 2, false);
    expectCall(2, 4, 2, false);
    char dir[64];
    EXPECT_EQ(dosGetCurrentDir(5, dir), 0);
    EXPECT_STREQ(dir, "KELDINST");
}

TEST_F(Critical, NoDiscAndFailFailsTheCall) {
    fs::create_directories(e_); // an empty directory is no disc either
    critical_.answers = {FAIL};
    EXPECT_EQ(dosChangeDir("E:\\KELDINST"), DOSERR_FAIL_ON_INT24);
    FindRecord rec;
    critical_.answers = {0x02}; // anything but Retry fails
    EXPECT_EQ(dosFindFirst("E:\\*.*", 0, &rec), DOSERR_FAIL_ON_INT24);
    ASSERT_EQ(critical_.calls.size(), 2u);
    expectCall(2, 4, 2, false);
}

TEST_F(Critical, WritingToTheCdRomIsWriteProtected) {
    insertDisc();
    uint16_t h;
    struct Case {
        const char *what;
        std::function<int16_t()> call;
    };
    const Case cases[] = {
        {"create", [&] { return dosCreate("E:\\NEW.DAT", 0, &h); }},
        {"open for writing", [&] { return dosOpen("E:\\KELDINST\\GAME.DAT", 1, &h); }},
        {"make directory", [&] { return dosMakeDir("E:\\NEWDIR"); }},
        {"delete", [&] { return dosDelete("E:\\KELDINST\\GAME.DAT"); }},
    };
    for (const Case &c : cases) {
        critical_.calls.clear();
        critical_.answers = {RETRY, FAIL}; // retrying finds it still protected
        EXPECT_EQ(c.call(), DOSERR_FAIL_ON_INT24) << c.what;
        EXPECT_EQ(critical_.calls.size(), 2u) << c.what;
        expectCall(1, 4, 0, true);
    }
    EXPECT_EQ(readHost(e_ + "/KELDINST/GAME.DAT"), "game data");
    EXPECT_FALSE(fs::exists(e_ + "/NEW.DAT"));
    // Reading is fine.
    ASSERT_EQ(dosOpen("E:\\KELDINST\\GAME.DAT", 0, &h), 0);
    EXPECT_EQ(dosClose(h), 0);
}

// Each injected kind that DOS reports as a critical error: the code, the
// write bit, and Retry after a fault of one attempt going on.
TEST_F(Critical, InjectedFaultsWithRetryAndFail) {
    writeHost(c_ + "/SRC.DAT", "source");
    struct Case {
        vpc::FaultOp op;
        vpc::FaultKind kind;
        uint16_t code;
        bool write;
        std::function<int16_t()> call;
    };
    uint16_t h = 0, done = 0;
    char buf[16];
    FindRecord rec;
    auto openRead = [&] { return dosOpen("C:\\SRC.DAT", 0, &h); };
    const Case cases[] = {
        {vpc::FaultOp::ChangeDir, vpc::FaultKind::NoMedium, 2, false,
         [] { return dosChangeDir("C:\\"); }},
        {vpc::FaultOp::MakeDir, vpc::FaultKind::WriteProtect, 0, true,
         [] { return dosMakeDir("C:\\NEWDIR"); }},
        {vpc::FaultOp::FindFirst, vpc::FaultKind::ReadError, 11, false,
         [&] { return dosFindFirst("C:\\*.*", 0, &rec); }},
        {vpc::FaultOp::Open, vpc::FaultKind::NoMedium, 2, false, openRead},
        {vpc::FaultOp::Create, vpc::FaultKind::WriteError, 10, true,
         [&] { return dosCreate("C:\\OUT.DAT", 0, &h); }},
        {vpc::FaultOp::Delete, vpc::FaultKind::WriteProtect, 0, true,
         [] { return dosDelete("C:\\NOSUCH.DAT"); }},
    };
    for (const Case &c : cases) {
        for (uint8_t answer : {RETRY, FAIL}) {
            vpc::clearFaults();
            critical_.calls.clear();
            critical_.answers = {answer};
            ASSERT_TRUE(vpc::injectFault(c.op, 1, c.kind));
            int16_t r = c.call();
            if (answer == FAIL) {
                EXPECT_EQ(r, DOSERR_FAIL_ON_INT24) << int(c.op);
            } else {
                // The fault lasted one attempt: the retry does the real call.
                EXPECT_NE(r, DOSERR_FAIL_ON_INT24) << int(c.op);
            }
            EXPECT_EQ(critical_.calls.size(), 1u) << int(c.op);
            expectCall(1, 2, c.code, c.write);
            if (r == 0 && (c.op == vpc::FaultOp::Open || c.op == vpc::FaultOp::Create)) dosClose(h);
        }
    }

    // Reads and writes by handle, with a fault of two attempts.
    ASSERT_EQ(openRead(), 0);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Read, 1, vpc::FaultKind::ReadError, 2));
    critical_.calls.clear();
    critical_.answers = {RETRY, RETRY};
    EXPECT_EQ(dosRead(h, buf, sizeof buf, &done), 0);
    EXPECT_EQ(std::string(buf, done), "source");
    EXPECT_EQ(critical_.calls.size(), 2u);
    expectCall(2, 2, 11, false);
    dosClose(h);

    ASSERT_EQ(dosCreate("C:\\OUT.DAT", 0, &h), 0);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Write, 2, vpc::FaultKind::WriteError));
    critical_.calls.clear();
    critical_.answers = {FAIL};
    EXPECT_EQ(dosWrite(h, "ab", 2, &done), 0);
    EXPECT_EQ(dosWrite(h, "cd", 2, &done), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(done, 0);
    expectCall(1, 2, 10, true);
    dosClose(h);
    EXPECT_EQ(readHost(c_ + "/OUT.DAT"), "ab");
}

// Every other code a disk's driver may report reaches 24h as it is, with
// the write bit of the call.
TEST_F(Critical, EveryCodeOfTheOtherKinds) {
    const struct {
        vpc::FaultKind kind;
        uint16_t code;
    } cases[] = {
        {vpc::FaultKind::UnknownUnit, 1},     {vpc::FaultKind::UnknownCommand, 3},
        {vpc::FaultKind::DataError, 4},       {vpc::FaultKind::BadLength, 5},
        {vpc::FaultKind::SeekError, 6},       {vpc::FaultKind::NotDosDisk, 7},
        {vpc::FaultKind::SectorNotFound, 8},  {vpc::FaultKind::OutOfPaper, 9},
        {vpc::FaultKind::GeneralFailure, 12}, {vpc::FaultKind::InvalidDiskChange, 15},
    };
    for (const auto &c : cases) {
        for (bool write : {false, true}) {
            critical_.calls.clear();
            critical_.answers = {FAIL};
            vpc::FaultOp op = write ? vpc::FaultOp::MakeDir : vpc::FaultOp::ChangeDir;
            ASSERT_TRUE(vpc::injectFault(op, 1, c.kind));
            EXPECT_EQ(write ? dosMakeDir("C:\\NEWDIR") : dosChangeDir("C:\\"),
                      DOSERR_FAIL_ON_INT24);
            expectCall(1, 2, c.code, write);
        }
    }
}

TEST_F(Critical, OrdinaryFailuresRaiseNothing) {
    writeHost(c_ + "/SRC.DAT", "source");
    uint16_t h, done;
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Open, 1, vpc::FaultKind::AccessDenied));
    EXPECT_EQ(dosOpen("C:\\SRC.DAT", 0, &h), DOSERR_ACCESS_DENIED);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Create, 1, vpc::FaultKind::DiskFull));
    EXPECT_EQ(dosCreate("C:\\NEW.DAT", 0, &h), DOSERR_ACCESS_DENIED);
    ASSERT_EQ(dosCreate("C:\\NEW.DAT", 0, &h), 0);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Write, 1, vpc::FaultKind::DiskFull));
    EXPECT_EQ(dosWrite(h, "abc", 3, &done), 0); // full: nothing stored, no error
    EXPECT_EQ(done, 0);
    dosClose(h);
    EXPECT_TRUE(critical_.calls.empty());
}

TEST_F(Critical, FaultsCountAttemptsPerCallAndDrive) {
    insertDisc();
    uint16_t h;
    writeHost(c_ + "/A.DAT", "a");
    // The third open on E: fails; opens on C: do not count for it.
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Open, 3, vpc::FaultKind::AccessDenied, 1, 'e'));
    const char *paths[] = {"E:\\KELDINST\\GAME.DAT", "C:\\A.DAT",
                           "E:\\KELDINST\\GAME.DAT", "C:\\A.DAT",
                           "E:\\KELDINST\\GAME.DAT", "E:\\KELDINST\\GAME.DAT"};
    const int16_t expect[] = {0, 0, 0, 0, DOSERR_ACCESS_DENIED, 0};
    for (int i = 0; i < 6; i++) {
        int16_t r = dosOpen(paths[i], 0, &h);
        EXPECT_EQ(r, expect[i]) << i;
        if (r == 0) dosClose(h);
    }
    EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Open), 6);
    // A drive probe: the next drive selection does not happen.
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::SelectDrive, 1, vpc::FaultKind::NoMedium));
    dosSetDrive(4);
    EXPECT_EQ(dosGetDrive(), 2);
    dosSetDrive(4);
    EXPECT_EQ(dosGetDrive(), 4);
}

TEST_F(Critical, TheDiscTakenOutWhileReading) {
    insertDisc();
    uint16_t h, done;
    char buf[4];
    ASSERT_EQ(dosOpen("E:\\KELDINST\\GAME.DAT", 0, &h), 0);
    ASSERT_EQ(dosRead(h, buf, 4, &done), 0);
    fs::rename(e_, e_ + ".out");
    critical_.answers = {RETRY, FAIL};
    critical_.onCall = [&](int n) {
        if (n == 1) return;
        fs::rename(e_ + ".out", e_); // back in before the second answer
    };
    EXPECT_EQ(dosRead(h, buf, 4, &done), DOSERR_FAIL_ON_INT24);
    critical_.answers = {};
    EXPECT_EQ(dosRead(h, buf, 4, &done), 0);
    EXPECT_EQ(std::string(buf, done), " dat");
    expectCall(1, 4, 2, false);
    dosClose(h);
}

TEST_F(Critical, WithoutAHandlerTheCallFails) {
    dosSetVector(0x24, nullptr);
    EXPECT_EQ(dosChangeDir("E:\\"), DOSERR_FAIL_ON_INT24);
    machine_.reset();
    machine(); // power-on vectors: DOS's own 24h answers Fail
    EXPECT_EQ(dosChangeDir("E:\\"), DOSERR_FAIL_ON_INT24);
}

// A handler that itself meets a disk error gets no second box: the inner
// call fails at once.
TEST_F(Critical, NoCriticalErrorInsideTheHandler) {
    critical_.answers = {FAIL};
    int16_t inner = -1;
    critical_.onCall = [&](int) { inner = dosChangeDir("E:\\"); };
    EXPECT_EQ(dosChangeDir("E:\\"), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(inner, DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(critical_.calls.size(), 1u);
}

// The same when the answer would have been Retry: a disk error of drive B
// (AL 1, Retry's own code) inside the handler is not retried either.
TEST_F(Critical, NoRetryInsideTheHandler) {
    map('B', vpc::DriveKind::FixedDisk);
    critical_.answers = {FAIL};
    int16_t inner = -1;
    critical_.onCall = [&](int) {
        ASSERT_TRUE(
            vpc::injectFault(vpc::FaultOp::ChangeDir, 1, vpc::FaultKind::ReadError, 1, 'B'));
        int before = vpc::faultOpCount(vpc::FaultOp::ChangeDir);
        inner = dosChangeDir("B:\\");
        EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::ChangeDir) - before, 1) << "one attempt";
    };
    EXPECT_EQ(dosChangeDir("E:\\"), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(inner, DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(critical_.calls.size(), 1u);
}

// A close that fails still gives the handle back, and its host file: the
// handle is invalid afterwards and every handle can be opened again.
TEST_F(Critical, AFailedCloseReleasesTheHandle) {
    writeHost(c_ + "/A.TXT", "alpha");
    auto hostFiles = [] {
        int n = 0;
        for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator();
             ++it)
            n++;
        return n;
    };
    int filesBefore = hostFiles();
    uint16_t h = 0;
    ASSERT_EQ(dosOpen("C:\\A.TXT", 0, &h), 0);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Close, 1, vpc::FaultKind::WriteError));
    critical_.answers = {FAIL};
    EXPECT_EQ(dosClose(h), DOSERR_FAIL_ON_INT24);
    expectCall(1, 2, 10, true);
    EXPECT_EQ(dosClose(h), DOSERR_INVALID_HANDLE);
    EXPECT_EQ(hostFiles(), filesBefore) << "the host file is closed";
    std::vector<uint16_t> open;
    uint16_t next;
    while (dosOpen("C:\\A.TXT", 0, &next) == 0)
        open.push_back(next);
    EXPECT_EQ(open.size(), 15u) << "no handle lost";
    for (uint16_t x : open)
        dosClose(x);

    // Retry: the close goes on and succeeds.
    ASSERT_EQ(dosOpen("C:\\A.TXT", 0, &h), 0);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Close, 1, vpc::FaultKind::WriteError));
    critical_.answers = {RETRY};
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(critical_.calls.size(), 2u);
    EXPECT_EQ(dosClose(h), DOSERR_INVALID_HANDLE);
}

} // namespace
