// The outcome a host error gives a DOS call: a DOS error code for what a
// program can handle (a missing entry, denied access, too many files), a
// critical error with its code and write bit for what the user must answer
// (no medium, a write-protected or failing disk).
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

#include "platform/api/dos.h"
#include "platform/dosfs/errors.h"

namespace {

using vpc::dosimpl::fromErrno;
using vpc::dosimpl::Outcome;

const int16_t NOT_FOUND = 0x7F; // the caller's code for a missing entry

struct ErrnoCase {
    const char *name;
    int err;
    bool write;
    int16_t error;     // 0 when critical
    int critical = -1; // the critical-error code, -1 for none
    bool criticalWrite = false;
};

void PrintTo(const ErrnoCase &c, std::ostream *os) {
    *os << c.name << (c.write ? " in a write" : " in a read");
}

class HostErrors : public testing::TestWithParam<ErrnoCase> {};

TEST_P(HostErrors, MapToTheDosOutcome) {
    const ErrnoCase &c = GetParam();
    Outcome o = fromErrno(c.err, c.write, NOT_FOUND);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.critical, c.critical >= 0);
    if (c.critical >= 0) {
        EXPECT_EQ(o.code, c.critical);
        EXPECT_EQ(o.write, c.criticalWrite);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errno, HostErrors,
    testing::Values(ErrnoCase{"ENOENT", ENOENT, false, NOT_FOUND},
                    ErrnoCase{"ENOTDIR", ENOTDIR, true, NOT_FOUND},
                    ErrnoCase{"ELOOP", ELOOP, false, NOT_FOUND},
                    ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, false, NOT_FOUND},
                    // Read-only file system: write protected, also when reading.
                    ErrnoCase{"EROFS", EROFS, false, 0, 0, true},
                    ErrnoCase{"EIO", EIO, false, 0, 11, false}, // read fault
                    ErrnoCase{"EIO", EIO, true, 0, 10, true},   // write fault
                    ErrnoCase{"ENXIO", ENXIO, false, 0, 2, false},
                    ErrnoCase{"ENODEV", ENODEV, true, 0, 2, true},
                    ErrnoCase{"ENOMEDIUM", ENOMEDIUM, false, 0, 2, false},
                    ErrnoCase{"EMFILE", EMFILE, false, DOSERR_TOO_MANY_OPEN},
                    ErrnoCase{"ENFILE", ENFILE, true, DOSERR_TOO_MANY_OPEN},
                    ErrnoCase{"EACCES", EACCES, true, DOSERR_ACCESS_DENIED},
                    ErrnoCase{"EPERM", EPERM, false, DOSERR_ACCESS_DENIED},
                    ErrnoCase{"EEXIST", EEXIST, true, DOSERR_ACCESS_DENIED},
                    ErrnoCase{"ENOSPC", ENOSPC, true, DOSERR_ACCESS_DENIED},
                    ErrnoCase{"EISDIR", EISDIR, false, DOSERR_ACCESS_DENIED}),
    [](const testing::TestParamInfo<ErrnoCase> &info) {
        return std::string(info.param.name) + (info.param.write ? "Write" : "Read");
    });

} // namespace
