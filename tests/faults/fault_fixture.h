// The whole installer over a hard disk C (started from C:\GAMES) and a
// CD-ROM E whose \KELDINST holds A.DAT (a little less than a stream
// buffer: two reads and two writes at the DOS level) and B.TXT (100
// bytes: two reads, one write). The user answers Y, E and Enter; the boxes
// that follow are scripted from what the test expects and noted as they
// show, so that a missing, extra or different box fails the test.
#ifndef TESTS_FAULTS_FAULT_FIXTURE_H
#define TESTS_FAULTS_FAULT_FIXTURE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "installer/installer.h"
#include "platform/api/dos.h"
#include "platform/runtime/stream_table.h"
#include "tests/installer/screen_text.h"
#include "tests/installer/temp_drives.h"
#include "tests/support/harness.h"

namespace fault_test {

namespace fs = std::filesystem;

const long ABSENT = -1;
const size_t CHUNK = 10240; // the copy's reads
// A.DAT is a little less than a stream buffer: the source is read twice
// (its first chunk straight through, then the rest into the buffer, short:
// the end), and the target is written twice (the first chunk straight
// through, then the rest at the close). Where the buffer's transfers end
// at multiples of its size, the rest of a file larger than a buffer would
// take one transfer more.
const size_t A_SIZE = KELD_STREAM_BUFFER - CHUNK / 2;
// What reached \KELD\A.DAT when its second read or its second write
// failed: the first chunk.
const long A_WHOLE_CHUNKS = long(CHUNK);
const long A_FIRST_WRITE = long(CHUNK);
const size_t B_SIZE = 100;

const char FAILED[] = "Installation Failed.";
const char SUCCESSFUL[] = "Installation Successful.";
const char NOT_READY[] = "Drive not ready (no diskette or drive door is open)";
const char WRITE_PROTECTED[] = "Attempted to write to write-protected disk";

// What \KELD holds after the run: whether it is there, and the size of
// each copy (ABSENT for none).
struct DiskState {
    bool keld;
    long a;
    long b;
};

class ProgramRun : public testing::Test {
  public:
    // The drives under tempBase (empty: where the tests' drives go).
    explicit ProgramRun(const std::string &tempBase = "") : drives(tempBase) {}

    installer_test::TempDrives drives;
    std::string c, e, source;
    std::vector<uint8_t> a, b;
    std::unique_ptr<harness::Machine> m;
    std::vector<std::string> seen;

    void SetUp() override {
        c = drives.map('C', vpc::DriveKind::FixedDisk);
        e = drives.map('E', vpc::DriveKind::CdRom);
        prepare();
    }

    // Fills the drives (again, after a test mounted something over C).
    void prepare() {
        source = e + "/KELDINST";
        fs::create_directories(source);
        fs::create_directories(c + "/GAMES");
        a = installer_test::bytesOf(A_SIZE, 1);
        b = installer_test::bytesOf(B_SIZE, 2);
        installer_test::writeFile(source + "/A.DAT", a);
        installer_test::writeFile(source + "/B.TXT", b);
    }

    void boot() {
        m.reset();
        m = std::make_unique<harness::Machine>();
        m->run([] { return dosChangeDir("C:\\GAMES"); });
    }

    // Y on the terms screen, E for the CD-ROM, C (the default) for the disk.
    void toTheInstallation() {
        m->script().key(KEY_UPPER_Y).keys("E").key(KEY_ENTER).key(KEY_ENTER);
    }
    // The critical-error box of a disk error on drive, then answer.
    void criticalBox(char drive, const std::string &reason, uint16_t answer,
                     std::function<void()> beforeAnswer = nullptr) {
        std::string line = std::string("Error on drive ") + drive + ":";
        m->script()
            .check([this, line, reason, beforeAnswer] {
                bool shown = installer_test::boxShows(*m, line, "Error") &&
                             installer_test::onScreen(*m, reason);
                seen.push_back(shown ? line + " " + reason
                                     : "not the box " + line + ":\n" + m->dump());
                if (beforeAnswer) beforeAnswer();
            })
            .key(answer);
    }
    // A box titled "Error" (title null: an untitled outcome box), then Enter.
    void box(const std::string &text, const char *title = "Error") {
        m->script()
            .check([this, text, title] {
                bool shown = installer_test::boxShows(*m, text, title);
                seen.push_back(shown ? text : "not the box " + text + ":\n" + m->dump());
            })
            .key(KEY_ENTER);
    }

    int run() { return m->runProgram(installerMain); }

    // The copies in \KELD: sizes as expected, each a prefix of its source,
    // and nothing else there.
    void expectOnDisk(const DiskState &want) {
        std::string keld = c + "/KELD";
        ASSERT_EQ(fs::is_directory(keld), want.keld);
        if (!want.keld) return;
        expectCopy("A.DAT", a, want.a);
        expectCopy("B.TXT", b, want.b);
        size_t entries = size_t(std::distance(fs::directory_iterator(keld), {}));
        EXPECT_EQ(entries, size_t(want.a != ABSENT) + size_t(want.b != ABSENT));
    }

  private:
    void expectCopy(const std::string &name, const std::vector<uint8_t> &data, long size) {
        std::string path = c + "/KELD/" + name;
        if (size == ABSENT) {
            EXPECT_FALSE(fs::exists(path)) << name;
            return;
        }
        std::vector<uint8_t> got = installer_test::readFile(path);
        ASSERT_EQ(long(got.size()), size) << name;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << name << " is corrupt";
    }
};

} // namespace fault_test

#endif
