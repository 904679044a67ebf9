// CD-ROM drives over image files: the same DOS calls as on a directory
// drive, with the image's primary names, hidden files and read-only files;
// writes are write-protected, damage is a read fault with Retry, no file
// or an empty one is no disc, and another image at the path a new disc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/dosfs/long_transfers.h"
#include "testkit/files.h"
#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/platform/iso/iso_fixture.h"

namespace {

using dos_test::DosTest;
using dos_test::readAllDos;
namespace fs = std::filesystem;

const uint8_t RETRY = 1, FAIL = 3;
const uint16_t READ_FAULT = 11, NOT_READY = 2, WRITE_PROTECTED = 0, INVALID_DISK_CHANGE = 0x0F;

class ImageDrive : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        tree_ = root_ + "/tree";
        iso_test::writeSampleFiles(tree_ + "/KELDINST");
        image_ = root_ + "/cd.iso";
        build(image_);
        map('C', vpc::DriveKind::FixedDisk);
        std::string error;
        ASSERT_TRUE(vpc::mapDrive('E', image_, vpc::DriveKind::CdRom, &error)) << error;
        hookCriticalErrors();
    }
    void build(const std::string &path, bool joliet = true, const char *volume = "KELDCD") {
        iso_test::ImageOptions o;
        o.joliet = joliet;
        o.volume = volume;
        o.rockRidge = true;
        o.hidden = {"SECRET.TXT"};
        std::string error;
        ASSERT_TRUE(iso_test::buildImage(tree_, path, o, &error)) << error;
    }
    // "NAME attributes size" of every entry that find first and next report.
    std::vector<std::string> find(const char *pattern, uint16_t mask) {
        std::vector<std::string> out;
        FindRecord rec;
        for (int16_t e = dosFindFirst(pattern, mask, &rec); e == 0; e = dosFindNext(&rec)) {
            char line[64];
            std::snprintf(line, sizeof line, "%s %02X %u", rec.name, rec.attributes,
                          unsigned(rec.sizeBytes[0] | rec.sizeBytes[1] << 8 |
                                   rec.sizeBytes[2] << 16 | rec.sizeBytes[3] << 24));
            out.push_back(line);
        }
        return out;
    }
    void expectCritical(size_t n, uint16_t code, bool write) {
        ASSERT_GE(critical_.calls.size(), n);
        const Regs &r = critical_.calls[n - 1];
        EXPECT_EQ(r.h.al, 4) << "drive E";
        EXPECT_EQ(r.h.ah & 0x01, write ? 1 : 0) << "write bit";
        EXPECT_EQ(r.x.di, code);
    }
    std::string tree_, image_;
};

TEST_F(ImageDrive, FindsShowThePrimaryNames) {
    // Normal files only: read-only, the long name by its 8.3 form, the
    // hidden file and the directory left out.
    EXPECT_EQ(find("E:\\KELDINST\\*.*", 0), (std::vector<std::string>{
                                                "A_LONG_N.TXT 01 6",
                                                "BIG.BIN 01 70001",
                                                "README.TXT 01 10",
                                                "TENK.BIN 01 10240",
                                            }));
    EXPECT_EQ(find("E:\\KELDINST\\*.*", ATTR_HIDDEN | ATTR_DIRECTORY), (std::vector<std::string>{
                                                                           ". 10 0",
                                                                           ".. 10 0",
                                                                           "A_LONG_N.TXT 01 6",
                                                                           "BIG.BIN 01 70001",
                                                                           "README.TXT 01 10",
                                                                           "SECRET.TXT 03 8",
                                                                           "SUB 10 0",
                                                                           "TENK.BIN 01 10240",
                                                                       }));
    EXPECT_EQ(find("E:\\KELDINST\\SUB\\*.TXT", 0), (std::vector<std::string>{"INNER.TXT 01 7"}));
    EXPECT_EQ(find("E:\\*.*", ATTR_DIRECTORY), (std::vector<std::string>{"KELDINST 10 0"}));
    EXPECT_EQ(find("E:\\NOPE\\*.*", 0), std::vector<std::string>{});
}

TEST_F(ImageDrive, FilesReadAsOnTheHost) {
    for (const char *name : {"README.TXT", "TENK.BIN", "BIG.BIN", "SUB\\INNER.TXT"}) {
        SCOPED_TRACE(name);
        std::string host = name;
        std::replace(host.begin(), host.end(), '\\', '/');
        std::string data;
        EXPECT_EQ(readAllDos((std::string("E:\\KELDINST\\") + name).c_str(), &data), 0);
        EXPECT_EQ(data, readHost(tree_ + "/KELDINST/" + host));
    }
    // 16-bit reads in 10240-byte pieces, as the file copy makes them.
    uint16_t h = 0;
    ASSERT_EQ(dosOpen("E:\\KELDINST\\BIG.BIN", 0, &h), 0);
    std::string data, buf(10240, '\0');
    uint16_t done = 0;
    do {
        ASSERT_EQ(dosRead(h, buf.data(), 10240, &done), 0);
        data.append(buf, 0, done);
    } while (done == 10240);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(data, readHost(tree_ + "/KELDINST/BIG.BIN"));
}

TEST_F(ImageDrive, DirectoriesAndWrongNames) {
    EXPECT_EQ(dosChangeDir("E:\\KELDINST\\SUB"), 0);
    char dir[64];
    EXPECT_EQ(dosGetCurrentDir(5, dir), 0);
    EXPECT_STREQ(dir, "KELDINST\\SUB");
    EXPECT_EQ(dosChangeDir("E:\\KELDINST\\README.TXT"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosChangeDir("E:\\NOPE"), DOSERR_PATH_NOT_FOUND);
    uint16_t h;
    EXPECT_EQ(dosOpen("E:\\KELDINST\\NOPE.TXT", 0, &h), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(dosOpen("E:\\KELDINST\\SUB", 0, &h), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dosOpen("E:\\NOPE\\X.TXT", 0, &h), DOSERR_PATH_NOT_FOUND);
    EXPECT_TRUE(critical_.calls.empty());
}

TEST_F(ImageDrive, WritesAreWriteProtected) {
    uint16_t h;
    struct Case {
        const char *what;
        std::function<int16_t()> call;
    };
    const Case cases[] = {
        {"create", [&] { return dosCreate("E:\\KELDINST\\NEW.DAT", 0, &h); }},
        {"open for writing", [&] { return dosOpen("E:\\KELDINST\\README.TXT", 2, &h); }},
        {"make directory", [&] { return dosMakeDir("E:\\NEWDIR"); }},
        {"delete", [&] { return dosDelete("E:\\KELDINST\\README.TXT"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        critical_.calls.clear();
        critical_.answers = {FAIL};
        EXPECT_EQ(c.call(), DOSERR_FAIL_ON_INT24);
        ASSERT_EQ(critical_.calls.size(), 1u);
        expectCritical(1, WRITE_PROTECTED, true);
    }
}

// A file whose data the image no longer holds: a read fault, Retry tries
// again, Fail fails the read; nothing of the file comes back as if whole.
TEST_F(ImageDrive, DamageIsAReadFault) {
    uint16_t h = 0;
    ASSERT_EQ(dosOpen("E:\\KELDINST\\BIG.BIN", 0, &h), 0);
    // Cut the image inside BIG.BIN's data, in place: the open file sees it.
    std::string bytes = readHost(image_);
    std::string data = readHost(tree_ + "/KELDINST/BIG.BIN");
    size_t at = bytes.find(data.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(truncate(image_.c_str(), off_t(at + 30000)), 0);
    critical_.answers = {RETRY, FAIL};
    std::string buf(10240, '\0');
    uint16_t done = 1;
    EXPECT_EQ(dosRead(h, buf.data(), 10240, &done), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(critical_.calls.size(), 2u);
    expectCritical(1, READ_FAULT, false);
    expectCritical(2, READ_FAULT, false);
    EXPECT_EQ(dosClose(h), 0);
    // Opened again (a changed file is a new disc), it fails the same way.
    critical_.calls.clear();
    critical_.answers = {FAIL};
    std::string whole;
    EXPECT_EQ(readAllDos("E:\\KELDINST\\BIG.BIN", &whole), DOSERR_FAIL_ON_INT24);
    expectCritical(1, READ_FAULT, false);
    // The directories, which lie before the cut, read as before.
    critical_.answers = {};
    EXPECT_EQ(find("E:\\KELDINST\\README.TXT", 0), (std::vector<std::string>{"README.TXT 01 10"}));
}

// An image rewritten in place while a file of it is open: what the file
// read before came from the disc it was opened on, and from then on every
// read fails, never giving bytes of the other disc. Another disc there
// (its volume descriptor says so) is an invalid disk change; the same
// disc with other bytes in a file is a read fault. A file opened
// afterwards reads the image as it is now.
TEST_F(ImageDrive, AnOpenFileKeepsItsDiscOrFails) {
    const std::string original = readHost(image_);
    const std::string before = readHost(tree_ + "/KELDINST/BIG.BIN");
    const std::string after(before.size(), 'n');
    // The other disc: the same names and sizes, other bytes and label.
    writeHost(tree_ + "/KELDINST/BIG.BIN", after);
    build(root_ + "/other.iso", true, "OTHERCD");
    const std::string other = readHost(root_ + "/other.iso");
    ASSERT_EQ(other.size(), original.size());
    std::string sameDisc = original;
    size_t at = sameDisc.find(before.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    sameDisc.replace(at, after.size(), after);
    struct Case {
        const char *what;
        const std::string &bytes; // written over the image
        uint16_t code;
    } cases[] = {
        {"another disc", other, INVALID_DISK_CHANGE},
        {"the same disc, a file's bytes changed", sameDisc, READ_FAULT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeHost(image_, original);
        critical_.calls.clear();
        uint16_t h = 0;
        ASSERT_EQ(dosOpen("E:\\KELDINST\\BIG.BIN", 0, &h), 0);
        std::string buf(4096, '\0');
        uint16_t done = 0;
        ASSERT_EQ(dosRead(h, buf.data(), 4096, &done), 0);
        EXPECT_EQ(buf, before.substr(0, 4096));
        // Written over in place, the size kept; its time moved on.
        struct stat st;
        ASSERT_EQ(stat(image_.c_str(), &st), 0);
        int fd = open(image_.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, c.bytes.data(), c.bytes.size(), 0), ssize_t(c.bytes.size()));
        struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
        ASSERT_EQ(futimens(fd, times), 0);
        close(fd);
        critical_.answers = {RETRY, FAIL};
        done = 1;
        EXPECT_EQ(dosRead(h, buf.data(), 4096, &done), DOSERR_FAIL_ON_INT24);
        EXPECT_EQ(done, 0);
        ASSERT_EQ(critical_.calls.size(), 2u);
        expectCritical(1, c.code, false);
        expectCritical(2, c.code, false);
        EXPECT_EQ(dosClose(h), 0);
        critical_.answers = {};
        std::string whole;
        EXPECT_EQ(readAllDos("E:\\KELDINST\\BIG.BIN", &whole), 0);
        EXPECT_EQ(whole, after);
    }
}

// A folder whose records take two blocks lists whole; a record damaged
// across the boundary is a read fault, not a listing that ends early.
TEST_F(ImageDrive, DamageAcrossTwoBlocksOfAFolderIsAReadFault) {
    iso_test::writeManyFiles(tree_ + "/KELDINST");
    build(root_ + "/many.iso");
    std::string bytes = readHost(root_ + "/many.iso");
    fs::rename(root_ + "/many.iso", image_);
    EXPECT_EQ(find("E:\\KELDINST\\FILE*.TXT", 0).size(), size_t(iso_test::MANY_FILES));
    int last = iso_test::lastOfFirstBlock(bytes);
    ASSERT_GT(last, 0) << "the folder fits in one block";
    size_t end = iso_test::recordOffset(bytes, iso_test::manyName(last) + ";1");
    size_t across = (end / 2048 + 1) * 2048 - end + 12;
    ASSERT_LT(across, 256u);
    bytes[end] = char(across);
    writeHost(root_ + "/bad.iso", bytes);
    fs::rename(root_ + "/bad.iso", image_);
    critical_.answers = {FAIL};
    FindRecord rec;
    EXPECT_EQ(dosFindFirst("E:\\KELDINST\\*.*", 0, &rec), DOSERR_FAIL_ON_INT24);
    ASSERT_EQ(critical_.calls.size(), 1u);
    expectCritical(1, READ_FAULT, false);
}

// A recorded name with a zero byte in it is no 8.3 name: it stays
// invisible, neither showing as the part before the zero nor standing for
// the file of that name recorded after it.
TEST_F(ImageDrive, ANameWithAZeroByteStaysInvisible) {
    const std::string full = readHost(image_);
    const std::string recorded = "A_LONG_N.TXT;1"; // recorded before every other file
    size_t at = iso_test::recordOffset(full, recorded);
    ASSERT_NE(at, std::string::npos);
    struct Case {
        const char *what;
        std::string name; // in place of recorded, as long
    } cases[] = {
        {"before another file's name", std::string("README.TXT\0\0;1", 14)},
        {"after a name of its own", std::string("X\0LONG_N.TXT;1", 14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.name.size(), recorded.size());
        std::string bytes = full;
        bytes.replace(at + 33, recorded.size(), c.name);
        writeHost(root_ + "/odd.iso", bytes);
        fs::rename(root_ + "/odd.iso", image_);
        EXPECT_EQ(find("E:\\KELDINST\\*.*", 0), (std::vector<std::string>{
                                                    "BIG.BIN 01 70001",
                                                    "README.TXT 01 10",
                                                    "TENK.BIN 01 10240",
                                                }));
        std::string data;
        EXPECT_EQ(readAllDos("E:\\KELDINST\\README.TXT", &data), 0);
        EXPECT_EQ(data, "Read me.\r\n");
        uint16_t h = 0;
        EXPECT_EQ(dosOpen("E:\\KELDINST\\X", 0, &h), DOSERR_FILE_NOT_FOUND);
    }
    EXPECT_TRUE(critical_.calls.empty());
}

TEST_F(ImageDrive, NoImageIsNoDiscAndAnotherImageANewDisc) {
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("E:\\KELDINST\\README.TXT", 0, &rec), 0);
    fs::rename(image_, root_ + "/away.iso");
    critical_.answers = {FAIL};
    EXPECT_EQ(dosFindFirst("E:\\KELDINST\\*.*", 0, &rec), DOSERR_FAIL_ON_INT24);
    expectCritical(1, NOT_READY, false);
    writeHost(image_, ""); // an empty file is no disc either
    critical_.answers = {FAIL};
    EXPECT_EQ(dosChangeDir("E:\\KELDINST"), DOSERR_FAIL_ON_INT24);
    expectCritical(2, NOT_READY, false);
    // A new disc goes in while the box is up; Retry reads it.
    writeHost(tree_ + "/KELDINST/NEW.TXT", "new");
    build(root_ + "/new.iso");
    critical_.answers = {RETRY};
    critical_.onCall = [&](int) { fs::rename(root_ + "/new.iso", image_); };
    fs::remove(image_);
    EXPECT_EQ(dosFindFirst("E:\\KELDINST\\NEW.TXT", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "NEW.TXT");
    // Garbage at the path is a disc that cannot be read.
    critical_.onCall = nullptr;
    writeHost(image_, std::string(100000, 'x'));
    critical_.answers = {FAIL};
    EXPECT_EQ(dosFindFirst("E:\\*.*", ATTR_DIRECTORY, &rec), DOSERR_FAIL_ON_INT24);
    expectCritical(critical_.calls.size(), READ_FAULT, false);
}

// A drive mapped with nothing at its path takes an image put there later,
// and a folder that replaces the image is the next disc.
TEST_F(ImageDrive, TheDiscIsWhatThePathHolds) {
    std::string later = root_ + "/later.iso";
    std::string error;
    ASSERT_TRUE(vpc::mapDrive('F', later, vpc::DriveKind::CdRom, &error)) << error;
    FindRecord rec;
    critical_.answers = {RETRY};
    critical_.onCall = [&](int) { fs::copy_file(image_, later); };
    EXPECT_EQ(dosFindFirst("F:\\KELDINST\\TENK.BIN", 0, &rec), 0);
    ASSERT_EQ(critical_.calls.size(), 1u);
    EXPECT_EQ(critical_.calls[0].x.di, NOT_READY);
    EXPECT_EQ(rec.attributes, ATTR_READONLY);
    critical_.onCall = nullptr;
    fs::remove(later);
    writeHost(later + "/KELDINST/FOLDER.DAT", "folder");
    EXPECT_EQ(dosFindFirst("F:\\KELDINST\\*.*", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "FOLDER.DAT");
}

TEST(ImageMapping, WhatIsNoImageIsRefused) {
    std::string dir = testkit::makeTempDir("map");
    std::ofstream(dir + "/notes.txt") << "not a disc\n";
    std::ofstream(dir + "/empty.iso").close();
    struct Case {
        const char *path;
        vpc::DriveKind kind;
        const char *reason;
    } cases[] = {
        {"notes.txt", vpc::DriveKind::CdRom, "notes.txt: not a directory or an ISO 9660 image"},
        {"notes.txt", vpc::DriveKind::FixedDisk, "not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(vpc::mapDrive('E', dir + "/" + c.path, c.kind, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // An empty file is no image but no disc, as it is at run time.
    std::string error;
    EXPECT_TRUE(vpc::mapDrive('E', dir + "/empty.iso", vpc::DriveKind::CdRom, &error)) << error;
    vpc::unmapAllDrives();
    fs::remove_all(dir);
}

} // namespace
