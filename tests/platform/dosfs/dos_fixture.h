// A powered machine with drives over fresh temporary host directories, and
// a scripted critical-error handler, for the tests of the DOS file service
// and the runtime above it.
#ifndef TESTS_PLATFORM_DOSFS_DOS_FIXTURE_H
#define TESTS_PLATFORM_DOSFS_DOS_FIXTURE_H

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/api/dos.h"
#include "platform/dosfs/attributes.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/faults.h"
#include "platform/dosfs/long_transfers.h"
#include "platform/host/vpc.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/pattern.h"
#include "tests/support/harness.h"

namespace dos_test {

namespace fs = std::filesystem;

// What the test's 24h handler saw, and what it answers next.
struct CriticalScript {
    std::vector<Regs> calls;
    std::deque<uint8_t> answers;          // AL on return; empty: 3 (fail)
    std::function<void(int call)> onCall; // runs before the answer, call from 1
};
inline CriticalScript *criticalScript = nullptr;

inline void scriptedCriticalHandler(Regs *r) {
    CriticalScript &s = *criticalScript;
    s.calls.push_back(*r);
    if (s.onCall) s.onCall(int(s.calls.size()));
    uint8_t answer = 3;
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    }
    r->h.al = answer;
    r->h.ah = 0;
}

inline int ctrlCCount = 0;
inline void countingCtrlCHandler(Regs *) {
    ctrlCCount++;
}

class DosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testkit::makeTempDir("dos");
        ASSERT_FALSE(root_.empty());
        vpc::unmapAllDrives();
        criticalScript = &critical_;
        ctrlCCount = 0;
    }
    void TearDown() override {
        EXPECT_TRUE(critical_.answers.empty())
            << critical_.answers.size() << " scripted critical-error answer(s) left unused";
        machine_.reset();
        vpc::unmapAllDrives();
        criticalScript = nullptr;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root_, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        testkit::removeTree(root_);
    }

    // Maps letter to <tmp>/<name> (made unless told not to); the host dir.
    std::string map(char letter, vpc::DriveKind kind, bool create = true,
                    const std::string &name = "") {
        std::string dir = root_ + "/" + (name.empty() ? std::string(1, letter) : name);
        if (create) fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(vpc::mapDrive(letter, dir, kind, &error)) << error;
        return dir;
    }

    // The machine, powered on at first use (after the drives are mapped).
    harness::Machine &machine() {
        if (!machine_) machine_ = std::make_unique<harness::Machine>();
        return *machine_;
    }

    // Installs the scripted handler for 24h (and the counting one for 23h).
    void hookCriticalErrors() {
        machine();
        dosSetVector(0x24, scriptedCriticalHandler);
        dosSetVector(0x23, countingCtrlCHandler);
    }

    // The test kit's whole-file reads and writes, by these tests' names.
    static constexpr auto &writeHost = testkit::writeFile;
    static constexpr auto &readHost = testkit::readFile;
    // Sets DOS attributes on a host entry; false when the file system has
    // no extended attributes (the caller then skips).
    static bool setAttributes(const std::string &path, uint8_t attrs) {
        std::string error;
        bool unsupported = false;
        bool ok = vpc::setHostAttributes(path, attrs, &error, &unsupported);
        if (!ok && !unsupported) ADD_FAILURE() << error;
        return ok;
    }

    std::string root_;
    CriticalScript critical_;
    std::unique_ptr<harness::Machine> machine_;
};

// The contents of a DOS file (up to 256 bytes), or "<error N>" when it
// cannot be opened.
inline std::string readDos(const char *path) {
    uint16_t h = 0;
    int16_t err = dosOpen(path, 0, &h);
    if (err != 0) return "<error " + std::to_string(err) + ">";
    std::string data(256, '\0');
    uint16_t done = 0;
    dosRead(h, data.data(), uint16_t(data.size()), &done);
    dosClose(h);
    data.resize(done);
    return data;
}

// Runs body in a child process with a mount namespace of its own, so that
// the mounts it makes bind nothing else: body's exit status, 77 where no
// such namespace can be made, or minus the signal that ended the child.
inline int inMountNamespace(const std::function<int()> &body) {
    testkit::Child child([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
            return 77;
        return body();
    });
    if (!child.started() || !child.wait()) return -1;
    return child.result().signal ? -child.result().signal : child.result().status;
}

// The whole of a DOS file as the streams read it: long reads of 64 KiB
// until one comes up short; the error, or 0.
inline int16_t readAllDos(const char *path, std::string *data) {
    uint16_t h = 0;
    int16_t err = dosOpen(path, 0, &h);
    if (err) return err;
    data->clear();
    std::string buf(65536, '\0');
    for (;;) {
        uint32_t done = 0;
        err = dosReadLong(h, buf.data(), uint32_t(buf.size()), &done);
        if (err) break;
        data->append(buf, 0, done);
        if (done < buf.size()) break;
    }
    dosClose(h);
    return err;
}

// Writes data to a new DOS file; the DOS error of the first call that fails.
inline int16_t createWith(const char *path, const std::string &data) {
    uint16_t h, done = 0;
    int16_t err = dosCreate(path, 0, &h);
    if (err) return err;
    err = dosWrite(h, data.data(), uint16_t(data.size()), &done);
    int16_t closed = dosClose(h);
    return err ? err : closed;
}

// Deterministic contents, different for each seed.
inline std::string bytesOf(size_t size, uint32_t seed) {
    return testkit::patternBytes<std::string>(size, seed);
}

} // namespace dos_test

#endif
