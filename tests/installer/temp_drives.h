// Drives of the virtual PC over temporary host directories, for the
// installer's tests: made under $KELD_TEST_TMP (or /tmp) and removed again.
#ifndef TESTS_INSTALLER_TEMP_DRIVES_H
#define TESTS_INSTALLER_TEMP_DRIVES_H

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dosfs/drives.h"
#include "testkit/pattern.h"
#include "tests/support/harness.h"

namespace installer_test {

namespace fs = std::filesystem;

class TempDrives {
  public:
    // Under base, or $KELD_TEST_TMP (or /tmp) when base is empty.
    explicit TempDrives(const std::string &base = "") {
        root_ = harness::makeTempDir("installer", base);
        EXPECT_FALSE(root_.empty()) << "no temporary directory";
        vpc::unmapAllDrives();
    }
    ~TempDrives() {
        vpc::unmapAllDrives();
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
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

inline void writeFile(const std::string &path, const std::vector<uint8_t> &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

inline std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace installer_test

#endif
