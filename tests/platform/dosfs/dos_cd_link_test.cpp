// A symbolic link made in a folder above a CD-ROM drive's path, after the
// disc has been used a while: the path now leads through a link, which
// the drive never follows, so it holds no disc (the "drive not ready" box,
// not an error of the path), wherever the link points; once a folder is
// back in the link's place, its disc is read. Each change at the parent
// and at the grandparent of the path, for a folder disc and an image,
// with change notices and without.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/support/iso_builder.h"

namespace {

using dos_test::DosTest;
namespace fs = std::filesystem;

const uint8_t FAIL = 3;
const char NO_DISC[] = "no disc";

struct AboveChange {
    const char *name;
    // Changes the folder above the drive's path; above is its path, cd
    // the drive's path, root a folder beside the tree for new things.
    std::function<void(const std::string &above, const std::string &cd, const std::string &root)>
        change;
    const char *reads; // E:\KELDINST\GAME.DAT then, or NO_DISC
};

void PrintTo(const AboveChange &c, std::ostream *out) {
    *out << c.name;
}

bool isImage(const std::string &path) {
    return fs::path(path).extension() == ".iso";
}

// A disc at path whose KELDINST\GAME.DAT holds text: a folder, or an image
// where the path names one.
void discAt(const std::string &path, const std::string &text) {
    std::string tree = isImage(path) ? path + ".tree" : path;
    fs::create_directories(tree + "/KELDINST");
    std::ofstream(tree + "/KELDINST/GAME.DAT") << text;
    if (!isImage(path)) return;
    std::string error;
    EXPECT_TRUE(iso_test::buildImage(tree, path, iso_test::ImageOptions(), &error)) << error;
    fs::remove_all(tree);
}

// Another disc at where/<the rest of the drive's path below above>.
void anotherDiscAt(const std::string &where, const std::string &above, const std::string &cd) {
    std::string rest = cd.substr(above.size());
    fs::create_directories(fs::path(where + rest).parent_path());
    discAt(where + rest, "second disc");
}

const AboveChange CHANGES[] = {
    {"ALinkToAnotherDisc",
     [](const std::string &above, const std::string &cd, const std::string &root) {
         anotherDiscAt(root + "/other", above, cd);
         fs::rename(above, above + ".old");
         fs::create_directory_symlink(root + "/other", above);
     },
     NO_DISC},
    {"ARelativeLinkToAnotherDisc",
     [](const std::string &above, const std::string &cd, const std::string &root) {
         anotherDiscAt(root + "/other", above, cd);
         fs::rename(above, above + ".old");
         fs::create_directory_symlink(fs::relative(root + "/other", fs::path(above).parent_path()),
                                      above);
     },
     NO_DISC},
    {"ALinkToAFolderWithoutTheDisc",
     [](const std::string &above, const std::string &, const std::string &root) {
         fs::create_directories(root + "/empty");
         fs::rename(above, above + ".old");
         fs::create_directory_symlink(root + "/empty", above);
     },
     NO_DISC},
    {"AFileInItsPlace",
     [](const std::string &above, const std::string &, const std::string &) {
         fs::rename(above, above + ".old");
         std::ofstream(above) << "a file";
     },
     NO_DISC},
    {"ALinkThenAFolderWithAnotherDisc",
     [](const std::string &above, const std::string &cd, const std::string &root) {
         anotherDiscAt(root + "/other", above, cd);
         fs::rename(above, above + ".old");
         fs::create_directory_symlink(root + "/other", above);
         fs::remove(above);
         fs::rename(root + "/other", above);
     },
     "second disc"},
};

// The change, how many folders above the drive's path it is made at, the
// drive's path below the test's folder (a folder or an image), and whether
// change notices are on.
class LinkAbove
    : public DosTest,
      public testing::WithParamInterface<std::tuple<AboveChange, int, const char *, bool>> {
  protected:
    void TearDown() override {
        vpc::useChangeNotices(true);
        DosTest::TearDown();
    }
    // A critical error's box answered Fail: NO_DISC for "drive not ready",
    // else its code; a plain DOS error as "error N".
    std::string outcome(int16_t err) {
        bool boxed = !critical_.calls.empty();
        std::string text = boxed ? (critical_.calls[0].x.di == 2
                                        ? std::string(NO_DISC)
                                        : "box " + std::to_string(critical_.calls[0].x.di))
                                 : "error " + std::to_string(err);
        critical_.calls.clear();
        critical_.answers.clear();
        return text;
    }
    // What E:\KELDINST\GAME.DAT holds, or the outcome of its failure.
    std::string readGame() {
        critical_.answers = {FAIL};
        uint16_t h, done = 0;
        char buf[32];
        int16_t err = dosOpen("E:\\KELDINST\\GAME.DAT", 0, &h);
        if (err == 0) {
            err = dosRead(h, buf, sizeof buf, &done);
            dosClose(h);
        }
        if (err) return outcome(err);
        critical_.answers.clear();
        return std::string(buf, done);
    }
    // The installer's change to the source folder: "done" or the outcome.
    std::string changeToSource() {
        critical_.answers = {FAIL};
        int16_t err = dosChangeDir("E:\\KELDINST");
        if (err) return outcome(err);
        critical_.answers.clear();
        return "done";
    }
};

TEST_P(LinkAbove, IsNoDiscAtTheNextCall) {
    const auto &[c, levels, drivePath, notices] = GetParam();
    vpc::useChangeNotices(notices);
    std::string cd = root_ + "/" + drivePath;
    if (isImage(cd)) {
        fs::create_directories(fs::path(cd).parent_path());
        discAt(cd, "first disc");
    } else {
        // A name in lower case is looked up in its folder, which is then
        // held open between calls.
        writeHost(cd + "/KELDINST/game.dat", "first disc");
    }
    map('E', vpc::DriveKind::CdRom, false, drivePath);
    hookCriticalErrors();
    for (int i = 0; i < 12; i++)
        ASSERT_EQ(readGame(), "first disc");
    ASSERT_EQ(changeToSource(), "done");
    ASSERT_EQ(dosChangeDir("E:\\"), 0);
    std::string above = cd;
    for (int i = 0; i < levels; i++)
        above = fs::path(above).parent_path().string();
    c.change(above, cd, root_);
    std::string sees = c.reads == std::string(NO_DISC) ? NO_DISC : "done";
    // The change to the folder first: it is held open, and only the look
    // at the path tells it lies on a disc taken out.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(changeToSource(), sees);
        EXPECT_EQ(readGame(), c.reads);
        dosChangeDir("E:\\");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LinkAbove,
    testing::Combine(testing::ValuesIn(CHANGES), testing::Values(1, 2),
                     testing::Values("top/media/cd", "top/media/cd.iso"), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<AboveChange, int, const char *, bool>> &info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == 1 ? "_AtTheParent" : "_AtTheGrandparent") +
               (isImage(std::get<2>(info.param)) ? "_Image" : "_Folder") +
               (std::get<3>(info.param) ? "_Notices" : "_NoNotices");
    });

} // namespace
