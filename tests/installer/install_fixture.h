// A hard disk C (with C:\GAMES) and a CD-ROM E (with E:\KELDINST) over
// temporary directories, and the virtual PC booted over them.
#ifndef TESTS_INSTALLER_INSTALL_FIXTURE_H
#define TESTS_INSTALLER_INSTALL_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/api/dos.h"
#include "tests/installer/temp_drives.h"
#include "tests/support/harness.h"

namespace installer_test {

class InstallFixture : public testing::Test {
  public: // the arrangements of table rows reach in
    TempDrives drives;
    std::string c;      // host directory of C:
    std::string e;      // host directory of E:
    std::string source; // host directory of E:\KELDINST
    std::unique_ptr<harness::Machine> m;

    void SetUp() override {
        c = drives.map('C', vpc::DriveKind::FixedDisk);
        e = drives.map('E', vpc::DriveKind::CdRom);
        source = e + "/KELDINST";
        fs::create_directories(source);
        fs::create_directories(c + "/GAMES");
    }

    void boot(const harness::Options &o = harness::Options()) {
        m.reset();
        m = std::make_unique<harness::Machine>(o);
    }

    std::vector<uint8_t> addSource(const std::string &name, size_t size) {
        std::vector<uint8_t> data = bytesOf(size, uint32_t(name.size() * 131 + size));
        writeFile(source + "/" + name, data);
        return data;
    }

    // The normal files of E:\KELDINST as the DOS service lists them, as
    // absolute DOS paths.
    std::vector<std::string> listing() {
        return m->run([] {
            std::vector<std::string> names;
            FindRecord rec;
            for (int16_t r = dosFindFirst("E:\\KELDINST\\*.*", 0, &rec); r == 0;
                 r = dosFindNext(&rec))
                names.push_back(std::string("E:\\KELDINST\\") + rec.name);
            return names;
        });
    }

    // The current drive letter and its directory, as "C:\GAMES".
    std::string whereAmI() {
        return m->run([] {
            char dir[64] = {};
            dosGetCurrentDir(0, dir);
            return std::string(1, char('A' + dosGetDrive())) + ":\\" + dir;
        });
    }
    std::string currentDirOf(char letter) {
        return m->run([letter] {
            char dir[64] = {};
            dosGetCurrentDir(uint8_t(letter - 'A' + 1), dir);
            return std::string(1, letter) + ":\\" + dir;
        });
    }

    // The progress window's frame and title on screen.
    bool progressShown() {
        return m->ch(11, 11) == 0xC9 && m->text(11, 34, 13) == "Copying Files" &&
               m->ch(15, 70) == 0xBC;
    }
    // The file line of the progress window (row 13, columns 14-69).
    std::string progressLine() { return m->text(13, 14, 56); }
};

inline std::string padded(const std::string &s, size_t width) {
    return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

} // namespace installer_test

#endif
