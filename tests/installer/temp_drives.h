// Drives of the virtual PC over temporary host directories, for the
// installer's tests: made under $KELD_TEST_TMP (or /tmp) and removed again.
#ifndef TESTS_INSTALLER_TEMP_DRIVES_H
#define TESTS_INSTALLER_TEMP_DRIVES_H

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dosfs/drives.h"
#include "testkit/files.h"
#include "testkit/pattern.h"
#include "tests/support/harness.h"

namespace installer_test {

namespace fs = std::filesystem;

class TempDrives {
  public:
    // Under base, or $KELD_TEST_TMP (or /tmp) when base is empty.
    explicit TempDrives(const std::string &base = "") {
        root_ = testkit::makeTempDir("installer", base);
        EXPECT_FALSE(root_.empty()) << "no temporary directory";
        vpc::unmapAllDrives();
    }
    ~TempDrives() {
        vpc::unmapAllDrives();
        testkit::removeTree(root_);
    }
    TempDrives(const TempDrives &) = delete;
    TempDrives &operator=(const TempDrives &) = delete;

    // Maps letter to a new host directory and returns that directory.
    std::string map(char letter, vpc::DriveKind kind) {
        std::string dir = root_ + "/" + letter;
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(vpc::mapDrive(letter, dir, kind, &error)) << error;
        return dir;
    }

  private:
    std::string root_;
};

// Deterministic contents of a given size, different for each seed.
inline std::vector<uint8_t> bytesOf(size_t size, uint32_t seed) {
    return testkit::patternBytes(size, seed);
}

// The test kit's whole-file reads and writes of bytes, by these tests' names.
inline constexpr auto &writeFile = testkit::writeBytes;
inline constexpr auto &readFile = testkit::readBytes;

} // namespace installer_test

#endif
