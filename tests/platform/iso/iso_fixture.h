// A host tree made into images, for the tests of the image reader: the
// tree of a small CD (a hidden file, a subdirectory, a long name beside
// 8.3 names, a file of exactly 10240 bytes and one over 64 KiB), its
// image, and the bytes of the image to damage on purpose.
#ifndef TESTS_PLATFORM_ISO_ISO_FIXTURE_H
#define TESTS_PLATFORM_ISO_ISO_FIXTURE_H

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "testkit/files.h"
#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/iso_builder.h"

namespace iso_test {

namespace fs = std::filesystem;

using dos_test::bytesOf;

// The test kit's whole-file reads and writes, by these tests' names.
inline constexpr auto &readHost = testkit::readFile;
inline constexpr auto &writeHost = testkit::writeFile;

// 3 February 2001, 04:05:06 UTC.
const time_t SAMPLE_TIME = 981173106;
const uint16_t SAMPLE_DOS_DATE = (21 << 9) | (2 << 5) | 3;
const uint16_t SAMPLE_DOS_TIME = (4 << 11) | (5 << 5) | 3;

// The sample CD's files under dir: SECRET.TXT (for the image to hide), a
// file of exactly 10240 bytes and one over 64 KiB, a long name beside the
// 8.3 ones, and a subdirectory.
inline void writeSampleFiles(const std::string &dir) {
    writeHost(dir + "/README.TXT", "Read me.\r\n");
    writeHost(dir + "/SECRET.TXT", "hidden\r\n");
    writeHost(dir + "/TENK.BIN", bytesOf(10240, 1));
    writeHost(dir + "/BIG.BIN", bytesOf(70001, 2));
    writeHost(dir + "/A Long Name For Joliet.txt", "long\r\n");
    writeHost(dir + "/SUB/INNER.TXT", "inner\r\n");
}

// Files FILE00.TXT, FILE01.TXT, ... under dir, so many that their
// directory takes more than one 2048-byte block (80 records of 46 bytes).
const int MANY_FILES = 80;
inline std::string manyName(int i) {
    return "FILE" + std::string(1, char('0' + i / 10)) + char('0' + i % 10) + ".TXT";
}
inline void writeManyFiles(const std::string &dir) {
    for (int i = 0; i < MANY_FILES; i++)
        writeHost(dir + "/" + manyName(i), manyName(i) + "\r\n");
}

class IsoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testkit::makeTempDir("iso");
        ASSERT_FALSE(root_.empty());
        tree_ = root_ + "/tree";
    }
    void TearDown() override { testkit::removeTree(root_); }

    // The sample CD's tree under tree_, README.TXT at SAMPLE_TIME.
    void makeSampleTree() {
        writeSampleFiles(tree_);
        struct timespec times[2] = {{SAMPLE_TIME, 0}, {SAMPLE_TIME, 0}};
        utimensat(AT_FDCWD, (tree_ + "/README.TXT").c_str(), times, 0);
    }

    // The image of tree_ at root_/<name>; its path.
    std::string makeImage(const ImageOptions &options = ImageOptions(),
                          const std::string &name = "cd.iso") {
        std::string path = root_ + "/" + name;
        std::string error;
        EXPECT_TRUE(buildImage(tree_, path, options, &error)) << error;
        return path;
    }

    ImageOptions sampleOptions() const {
        ImageOptions o;
        o.hidden = {"SECRET.TXT"};
        return o;
    }
    // The sample tree and its image, SECRET.TXT hidden: the image's path.
    std::string makeSampleImage() {
        makeSampleTree();
        return makeImage(sampleOptions());
    }

    std::string root_, tree_;
};

// The offset of the primary directory record of identifier (as recorded,
// "README.TXT;1" or "SUB") in image bytes; npos when there is none.
inline size_t recordOffset(const std::string &bytes, const std::string &identifier) {
    std::string key = std::string(1, char(identifier.size())) + identifier;
    size_t at = bytes.find(key);
    while (at != std::string::npos && at < 32)
        at = bytes.find(key, at + 1);
    return at == std::string::npos ? at : at - 32;
}

// Where the records of the many files cross from one block to the next:
// the index of the last file recorded in the first block of their
// directory in image bytes, or -1.
inline int lastOfFirstBlock(const std::string &bytes) {
    for (int i = 0; i + 1 < MANY_FILES; i++) {
        size_t here = recordOffset(bytes, manyName(i) + ";1");
        size_t next = recordOffset(bytes, manyName(i + 1) + ";1");
        if (here == std::string::npos || next == std::string::npos) return -1;
        if (here / 2048 != next / 2048) return i;
    }
    return -1;
}

// Writes a both-endian 32-bit field at p.
inline void putBoth32(std::string &bytes, size_t p, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        bytes[p + i] = char(v >> (8 * i));
        bytes[p + 7 - i] = char(v >> (8 * i));
    }
}

inline uint32_t getLe32(const std::string &bytes, size_t p) {
    return uint32_t(uint8_t(bytes[p])) | uint32_t(uint8_t(bytes[p + 1])) << 8 |
           uint32_t(uint8_t(bytes[p + 2])) << 16 | uint32_t(uint8_t(bytes[p + 3])) << 24;
}

} // namespace iso_test

#endif
