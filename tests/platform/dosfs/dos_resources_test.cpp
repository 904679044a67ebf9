// What the service holds over many calls: discs swapped, drives mapped
// again and unmapped, and more directories held than it keeps open, round
// after round. The process's open descriptors (/proc/self/fd) come back
// to their count after each round and at the end, and none still points
// into a disc that was taken out.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/support/iso_builder.h"

namespace {

using dos_test::createWith;
using dos_test::DosTest;
using dos_test::readDos;
namespace fs = std::filesystem;

// Every descriptor of this process and what it names.
std::map<int, std::string> openDescriptors() {
    std::map<int, std::string> out;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return out;
    while (struct dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        int fd = std::atoi(e->d_name);
        if (fd == dirfd(dir)) continue;
        char target[PATH_MAX];
        ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target,
                             sizeof target - 1);
        out[fd] = n > 0 ? std::string(target, size_t(n)) : "?";
    }
    closedir(dir);
    return out;
}

std::string describe(const std::map<int, std::string> &fds) {
    std::string text;
    for (const auto &[fd, target] : fds)
        text += "\n  " + std::to_string(fd) + " -> " + target;
    return text;
}

class Resources : public DosTest {
  protected:
    // The descriptors that point into a disc taken out (below taken_).
    std::map<int, std::string> intoTakenDiscs() const {
        std::map<int, std::string> out;
        for (const auto &[fd, target] : openDescriptors())
            if (target.rfind(taken_, 0) == 0) out[fd] = target;
        return out;
    }
    std::string taken_;
};

// Each round: six directories of the hard disk used in turn (more than
// the service holds open, so each pushes out another), a file reached by
// the walk through directories spelled in lower case, a folder disc and
// an image disc each read, every drive mapped again over itself, the discs
// swapped for others and read again, the old ones moved below taken/;
// then every drive unmapped and mapped again.
TEST_F(Resources, ManyRoundsOfSwapsUnmapsAndHeldDirectoriesLeaveNoDescriptor) {
    const int ROUNDS = 12, DIRECTORIES = 6;
    taken_ = root_ + "/taken";
    fs::create_directories(taken_);
    std::string hd = root_ + "/hd", cd = root_ + "/cd", iso = root_ + "/cd.iso";
    fs::create_directories(hd);
    // Two images to swap, each a copy put in place.
    for (int i = 0; i < 2; i++) {
        std::string tree = root_ + "/tree" + std::to_string(i);
        writeHost(tree + "/KELDINST/GAME.DAT", "image " + std::to_string(i));
        std::string error;
        ASSERT_TRUE(iso_test::buildImage(tree, root_ + "/image" + std::to_string(i) + ".iso",
                                         iso_test::ImageOptions(), &error))
            << error;
    }
    auto folderDisc = [&](int n) {
        std::string dir = root_ + "/next";
        writeHost(dir + "/KELDINST/GAME.DAT", "folder " + std::to_string(n));
        if (fs::exists(cd)) fs::rename(cd, taken_ + "/folder" + std::to_string(n));
        fs::rename(dir, cd);
    };
    auto imageDisc = [&](int n) {
        fs::copy_file(root_ + "/image" + std::to_string(n % 2) + ".iso", root_ + "/next.iso");
        if (fs::exists(iso)) fs::rename(iso, taken_ + "/image" + std::to_string(n) + ".iso");
        fs::rename(root_ + "/next.iso", iso);
    };
    auto mapAll = [&] {
        std::string error;
        ASSERT_TRUE(vpc::mapDrive('C', hd, vpc::DriveKind::FixedDisk, &error)) << error;
        ASSERT_TRUE(vpc::mapDrive('E', cd, vpc::DriveKind::CdRom, &error)) << error;
        ASSERT_TRUE(vpc::mapDrive('F', iso, vpc::DriveKind::CdRom, &error)) << error;
    };
    folderDisc(0);
    imageDisc(0);
    const std::map<int, std::string> before = openDescriptors();
    mapAll();
    hookCriticalErrors();
    for (int d = 0; d < DIRECTORIES; d++)
        ASSERT_EQ(dosMakeDir(("C:\\D" + std::to_string(d)).c_str()), 0);
    // Spelled in lower case on the host: reached by the walk, a directory
    // at a time.
    writeHost(hd + "/low/mid/deep/f.txt", "deep");

    std::map<int, std::string> afterFirstRound;
    int disc = 0;
    for (int round = 0; round < ROUNDS; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int use = 0; use < 3; use++)
            for (int d = 0; d < DIRECTORIES; d++) {
                std::string file =
                    "C:\\D" + std::to_string(d) + "\\F" + std::to_string(use) + ".TXT";
                ASSERT_EQ(createWith(file.c_str(), "x"), 0);
            }
        ASSERT_EQ(readDos("C:\\LOW\\MID\\DEEP\\F.TXT"), "deep");
        for (int i = 0; i < 4; i++) {
            ASSERT_EQ(readDos("E:\\KELDINST\\GAME.DAT"), "folder " + std::to_string(disc));
            ASSERT_EQ(readDos("F:\\KELDINST\\GAME.DAT"), "image " + std::to_string(disc % 2));
        }
        mapAll();
        disc++;
        folderDisc(disc);
        imageDisc(disc);
        ASSERT_EQ(readDos("E:\\KELDINST\\GAME.DAT"), "folder " + std::to_string(disc));
        ASSERT_EQ(readDos("F:\\KELDINST\\GAME.DAT"), "image " + std::to_string(disc % 2));
        EXPECT_EQ(intoTakenDiscs(), (std::map<int, std::string>{})) << "after the swap";
        vpc::unmapAllDrives();
        mapAll();
        (void)dosGetDrive(); // a call: what the last ones let go of is closed
        EXPECT_EQ(intoTakenDiscs(), (std::map<int, std::string>{})) << "after the mapping";
        if (round == 0) afterFirstRound = openDescriptors();
    }
    std::map<int, std::string> afterAll = openDescriptors();
    EXPECT_EQ(afterAll.size(), afterFirstRound.size())
        << "after the first round:" << describe(afterFirstRound)
        << "\nafter the last:" << describe(afterAll);
    EXPECT_TRUE(critical_.calls.empty());

    machine_.reset();
    vpc::unmapAllDrives();
    std::map<int, std::string> atEnd = openDescriptors();
    EXPECT_EQ(atEnd, before) << "before:" << describe(before) << "\nat the end:" << describe(atEnd);
}

} // namespace
