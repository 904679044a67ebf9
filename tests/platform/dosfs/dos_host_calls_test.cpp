// What the DOS calls of a copy cost the host: the system calls each one
// makes while a small file is copied from a CD-ROM directory into a
// directory of the hard disk that is held open, as an installation copies
// every file of a tree. A child process makes the DOS calls, traced
// (testkit/system_calls.h); a marker (getppid, which the service never
// calls) goes before each call of the last file and after the last one,
// so that its calls are told apart. The allocator's calls (mmap and the
// like) are left out.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/system_calls.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;

class HostCalls : public DosTest {};

// A system call as the table below names it.
std::string nameOf(const testkit::SystemCall &c) {
    switch (c.number) {
    case SYS_newfstatat:
        if (int(c.args[0]) == AT_FDCWD) return "lstat"; // a drive's path
        return (c.args[3] & AT_EMPTY_PATH) ? "fstat" : "fstatat";
    case SYS_fstat:
        return "fstat";
    case SYS_openat2:
        return "openat2";
    case SYS_openat:
        return "openat";
    case SYS_read:
        return "read";
    case SYS_write:
        return "write";
    case SYS_close:
        return "close";
    default:
        std::string name = "call ";
        name += std::to_string(c.number);
        return name;
    }
}

bool allocators(long number) {
    return number == SYS_mmap || number == SYS_munmap || number == SYS_mprotect ||
           number == SYS_madvise || number == SYS_brk;
}

// The calls between one marker and the next, named.
std::vector<std::string> callsBetweenMarkers(const std::vector<testkit::SystemCall> &calls) {
    std::vector<std::string> out;
    for (const testkit::SystemCall &c : calls) {
        if (c.number == SYS_getppid) {
            out.emplace_back();
            continue;
        }
        if (out.empty() || allocators(c.number) || c.number == SYS_exit_group) continue;
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of a
        // literal put before a temporary string.
        if (!out.back().empty()) out.back() += ' ';
        out.back() += nameOf(c);
    }
    if (!out.empty()) out.pop_back(); // what follows the last marker: the end of the child
    return out;
}

// Each DOS call of a file's copy, the last of several (the target's
// directory is held open by then and its names kept), and the host calls
// it makes:
// - every call on the CD-ROM looks at its path once (lstat): the next call
//   sees another disc there, on any file system;
// - the read asks for more until it gets nothing, the end of a file on
//   every file system;
// - the create reads the change notices and makes the file; the hard disk
//   is not looked at, as its directory held open shows it is there (a
//   disk whose directory is removed is not ready: HeldDrive tests).
TEST_F(HostCalls, OfEachDosCallOfASmallFilesCopy) {
    std::string cd = map('D', vpc::DriveKind::CdRom);
    map('C', vpc::DriveKind::FixedDisk);
    const int FILES = 6;
    for (int i = 0; i < FILES; i++)
        writeHost(cd + "/KELDINST/F" + std::to_string(i) + ".DAT", dos_test::bytesOf(4000, i));
    hookCriticalErrors();
    const struct {
        const char *call;
        const char *hostCalls;
    } expected[] = {
        {"find next", "lstat"},
        {"open the source", "lstat openat2 fstat"},
        {"create the copy", "read openat"},
        {"read 10240 bytes", "lstat read read"},
        {"write what was read", "write"},
        {"close the source", "close"},
        {"close the copy", "close"},
    };
    testkit::TracedRun run = testkit::traceChild([] {
        auto step = [](bool mark, int16_t err) {
            if (err != 0) _exit(10);
            return mark;
        };
        auto marker = [](bool mark) {
            if (mark) getppid();
        };
        FindRecord rec;
        std::vector<char> buf(10240);
        if (dosMakeDir("C:\\KELD") != 0 || dosFindFirst("D:\\KELDINST\\*.*", 0, &rec) != 0)
            _exit(11);
        for (int i = 0; i < FILES; i++) {
            bool last = i == FILES - 1;
            if (i > 0) {
                marker(last);
                step(last, dosFindNext(&rec));
            }
            std::string name = rec.name;
            uint16_t in, out, got = 0, put = 0;
            marker(last);
            step(last, dosOpen(("D:\\KELDINST\\" + name).c_str(), 0, &in));
            marker(last);
            step(last, dosCreate(("C:\\KELD\\" + name).c_str(), 0, &out));
            marker(last);
            step(last, dosRead(in, buf.data(), uint16_t(buf.size()), &got));
            marker(last);
            step(last, dosWrite(out, buf.data(), got, &put));
            marker(last);
            step(last, dosClose(in));
            marker(last);
            step(last, dosClose(out));
            marker(last);
            if (got != 4000 || put != got) _exit(12);
        }
    });
    if (!run.traced) GTEST_SKIP() << "a child process cannot be traced here (ptrace refused)";
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> got = callsBetweenMarkers(run.calls);
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(got[i], expected[i].hostCalls) << expected[i].call;
}

} // namespace
