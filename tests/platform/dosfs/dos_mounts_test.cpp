// Drives over file systems the other tests never mount: an overlay, a bind
// mount of a subfolder, and a bind mount remounted read-only. Each drive
// is used until its names are kept, then changed beneath the mount (in a
// layer of the overlay, at the bound folder's own path) or beside it (in
// the folder around the bound one), and the next calls must see the drive
// as it is now, with change notices and without. An overlay announces no
// change made in its layers, so its names must not be kept. In a child
// process with a mount namespace of its own, as root; skipped elsewhere.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;
using dos_test::readDos;
namespace fs = std::filesystem;

const uint8_t FAIL = 3;
const int NO_NAMESPACE = 77;

struct MountCase {
    const char *name;
    // Mounts below base; the path drive C is mapped to, or "" with *why.
    std::function<std::string(const std::string &base, std::string *why)> mount;
    std::vector<std::string> warm; // DOS files read until their names are kept
    std::function<void(const std::string &base)> change;
    // "read PATH" or "create PATH", and what it gives after the change.
    std::vector<std::pair<std::string, std::string>> after;
};

void PrintTo(const MountCase &c, std::ostream *out) {
    *out << c.name;
}

std::string mountFailed(const char *what, std::string *why) {
    *why = std::string(what) + " refused: " + std::strerror(errno);
    return "";
}

// An overlay of base/lower (LOWER\GAME.DAT) and base/upper (KELD\GAME.DAT)
// at base/merged. KELD lies in the upper layer alone and LOWER in the lower
// one, so the overlay reads each straight from its layer.
std::string overlay(const std::string &base, std::string *why) {
    fs::create_directories(base + "/lower/LOWER");
    fs::create_directories(base + "/upper/KELD");
    fs::create_directories(base + "/work");
    fs::create_directories(base + "/merged");
    std::ofstream(base + "/lower/LOWER/game.dat") << "lower";
    std::ofstream(base + "/upper/KELD/game.dat") << "upper";
    std::string options =
        "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work";
    if (mount("overlay", (base + "/merged").c_str(), "overlay", 0, options.c_str()) != 0)
        return mountFailed("mount -t overlay", why);
    return base + "/merged";
}

// base/tree/SUB bound at base/bound; base/tree/KELD beside it.
std::string bindSubfolder(const std::string &base, std::string *why, bool readOnly) {
    fs::create_directories(base + "/tree/SUB/KELD");
    fs::create_directories(base + "/tree/KELD");
    fs::create_directories(base + "/bound");
    std::ofstream(base + "/tree/SUB/KELD/game.dat") << "bound";
    std::ofstream(base + "/tree/KELD/game.dat") << "beside";
    std::string at = base + "/bound";
    if (mount((base + "/tree/SUB").c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return mountFailed("mount --bind", why);
    if (readOnly &&
        mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return mountFailed("mount -o remount,bind,ro", why);
    return at;
}

void writeFile(const std::string &path, const std::string &data) {
    std::ofstream(path, std::ios::binary) << data;
}

const MountCase MOUNTS[] = {
    {"OverlayUpperLayerChanged",
     overlay,
     {"C:\\KELD\\GAME.DAT"},
     [](const std::string &base) {
         writeFile(base + "/upper/KELD/new.txt", "made in the layer");
         fs::remove(base + "/upper/KELD/game.dat");
     },
     {{"read C:\\KELD\\NEW.TXT", "made in the layer"},
      {"read C:\\KELD\\GAME.DAT", "<error 2>"},
      {"create C:\\KELD\\B.TXT", "done"}}},
    {"OverlayLowerLayerChanged",
     overlay,
     {"C:\\LOWER\\GAME.DAT"},
     [](const std::string &base) { writeFile(base + "/lower/LOWER/new.txt", "made below"); },
     {{"read C:\\LOWER\\NEW.TXT", "made below"}, {"read C:\\LOWER\\GAME.DAT", "lower"}}},
    {"OverlayChangedThroughItself",
     overlay,
     {"C:\\KELD\\GAME.DAT"},
     [](const std::string &base) {
         writeFile(base + "/merged/KELD/new.txt", "made on the overlay");
     },
     {{"read C:\\KELD\\NEW.TXT", "made on the overlay"}, {"read C:\\KELD\\GAME.DAT", "upper"}}},
    {"BoundFolderChangedAtItsOwnPath",
     [](const std::string &base, std::string *why) { return bindSubfolder(base, why, false); },
     {"C:\\KELD\\GAME.DAT"},
     [](const std::string &base) {
         writeFile(base + "/tree/SUB/KELD/new.txt", "made at its path");
         fs::remove(base + "/tree/SUB/KELD/game.dat");
     },
     {{"read C:\\KELD\\NEW.TXT", "made at its path"},
      {"read C:\\KELD\\GAME.DAT", "<error 2>"},
      {"create C:\\KELD\\B.TXT", "done"}}},
    {"BesideTheBoundFolderChanged",
     [](const std::string &base, std::string *why) { return bindSubfolder(base, why, false); },
     {"C:\\KELD\\GAME.DAT"},
     [](const std::string &base) { writeFile(base + "/tree/KELD/new.txt", "beside"); },
     {{"read C:\\KELD\\NEW.TXT", "<error 2>"}, {"read C:\\KELD\\GAME.DAT", "bound"}}},
    {"ReadOnlyRemountChangedAtItsOwnPath",
     [](const std::string &base, std::string *why) { return bindSubfolder(base, why, true); },
     {"C:\\KELD\\GAME.DAT"},
     [](const std::string &base) {
         writeFile(base + "/tree/SUB/KELD/new.txt", "made at its path");
         fs::remove(base + "/tree/SUB/KELD/game.dat");
     },
     {{"read C:\\KELD\\NEW.TXT", "made at its path"},
      {"read C:\\KELD\\GAME.DAT", "<error 2>"},
      {"create C:\\KELD\\B.TXT", "write protected"}}},
};

class Mounts : public DosTest, public testing::WithParamInterface<std::tuple<MountCase, bool>> {
  protected:
    void TearDown() override {
        vpc::useChangeNotices(true);
        DosTest::TearDown();
    }
    // What a step gives: a file's contents (or "<error N>"); for a create
    // "done", "write protected" after that box (answered Fail) or the error.
    std::string step(const std::string &what) {
        std::string path = what.substr(what.find(' ') + 1);
        if (what.rfind("read ", 0) == 0) return readDos(path.c_str());
        critical_.calls.clear();
        critical_.answers = {FAIL};
        uint16_t h;
        int16_t err = dosCreate(path.c_str(), 0, &h);
        if (err == 0) dosClose(h);
        bool boxed = !critical_.calls.empty();
        if (!boxed) critical_.answers.clear();
        if (boxed && critical_.calls[0].x.di == 0) return "write protected";
        return err ? "error " + std::to_string(err) : "done";
    }
};

// Runs body in a child with a mount namespace of its own; what it wrote,
// or "" with NO_NAMESPACE in *status where no namespace can be made.
std::string inNamespace(const std::function<std::string()> &body, int *status) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    *status = dos_test::inMountNamespace([&] {
        close(pipeFds[0]);
        std::string text = body();
        bool written = write(pipeFds[1], text.data(), text.size()) == ssize_t(text.size());
        close(pipeFds[1]);
        return written ? 0 : 1;
    });
    close(pipeFds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(pipeFds[0]);
    return text;
}

TEST_P(Mounts, AChangeBeneathOrBesideIsSeenAsItIs) {
    if (geteuid() != 0) GTEST_SKIP() << "mounts need root";
    const MountCase &c = std::get<0>(GetParam());
    vpc::useChangeNotices(std::get<1>(GetParam()));
    hookCriticalErrors();
    std::string want;
    for (const auto &[what, gives] : c.after)
        want += what + ": " + gives + "\n";
    int status = 0;
    std::string seen = inNamespace(
        [&]() -> std::string {
            std::string why;
            std::string at = c.mount(root_, &why);
            if (at.empty()) return "skip: " + why;
            if (!vpc::mapDrive('C', at, vpc::DriveKind::FixedDisk, &why)) return "map: " + why;
            for (int i = 0; i < 4; i++)
                for (const std::string &path : c.warm)
                    if (readDos(path.c_str()).rfind("<error", 0) == 0) return "unread: " + path;
            c.change(root_);
            std::string text;
            for (const auto &after : c.after)
                text += after.first + ": " + step(after.first) + "\n";
            umount2(at.c_str(), MNT_DETACH);
            return text;
        },
        &status);
    if (status == NO_NAMESPACE) GTEST_SKIP() << "no mount namespace here";
    if (seen.rfind("skip: ", 0) == 0) GTEST_SKIP() << seen.substr(6);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, want);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Mounts,
                         testing::Combine(testing::ValuesIn(MOUNTS), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<MountCase, bool>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Notices" : "_NoNotices");
                         });

} // namespace
