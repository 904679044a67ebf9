// More directories in use than the service's caches hold: the kept names
// of 8 directories (and so the watches of 8 parents), the 4 directories
// held open, the 16 directories whose uses are counted. A directory in
// use, then pushed out of each cache by others, is changed from outside:
// the next call sees the change, with change notices and without. The
// others are directories beside KELD, which are held open in their turn,
// or the roots of other drives, which take kept names and watches only:
// then KELD\SUB stays held while its parent's watch is pushed out.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::createWith;
using dos_test::DosTest;
using dos_test::readDos;
namespace fs = std::filesystem;

struct OutsideChange {
    const char *name;
    std::function<void(const std::string &hd)> change;
    const char *newFile; // where C:\KELD\SUB\NEW.TXT then lands, below hd
    const char *reads;   // what C:\KELD\SUB\GAME.DAT then holds
};

const OutsideChange CHANGES[] = {
    {"SubRenamedAndANewOneMade",
     [](const std::string &hd) {
         fs::rename(hd + "/KELD/SUB", hd + "/KELD/OLD");
         fs::create_directories(hd + "/KELD/SUB");
         std::ofstream(hd + "/KELD/SUB/game.dat") << "new sub";
     },
     "KELD/SUB/NEW.TXT", "new sub"},
    {"KeldRenamedAndANewOneMade",
     [](const std::string &hd) {
         fs::rename(hd + "/KELD", hd + "/OLD");
         fs::create_directories(hd + "/KELD/SUB");
         std::ofstream(hd + "/KELD/SUB/game.dat") << "new keld";
     },
     "KELD/SUB/NEW.TXT", "new keld"},
    {"SubRespeltAndAnEarlierSpellingMade",
     [](const std::string &hd) {
         fs::rename(hd + "/KELD/SUB", hd + "/KELD/sub");
         fs::create_directories(hd + "/KELD/Sub");
         std::ofstream(hd + "/KELD/Sub/game.dat") << "spelling";
     },
     "KELD/Sub/NEW.TXT", "spelling"},
    {"TheFileRewrittenUnderAnotherSpelling",
     [](const std::string &hd) {
         fs::remove(hd + "/KELD/SUB/game.dat");
         std::ofstream(hd + "/KELD/SUB/Game.dat") << "respelt";
     },
     "KELD/SUB/NEW.TXT", "respelt"},
};

void PrintTo(const OutsideChange &c, std::ostream *out) {
    *out << c.name;
}

enum class Others { Beside, DriveRoots };

void PrintTo(Others o, std::ostream *out) {
    *out << (o == Others::Beside ? "beside KELD" : "drive roots");
}

// The change, the number of other directories used after KELD\SUB and
// before the change, which ones, and whether change notices are on.
class PastTheCaches
    : public DosTest,
      public testing::WithParamInterface<std::tuple<OutsideChange, int, Others, bool>> {
  protected:
    void TearDown() override {
        vpc::useChangeNotices(true);
        DosTest::TearDown();
    }
};

TEST_P(PastTheCaches, AChangeFromOutsideIsSeen) {
    const auto &[c, others, kind, notices] = GetParam();
    vpc::useChangeNotices(notices);
    std::string hd = map('C', vpc::DriveKind::FixedDisk);
    fs::create_directories(hd + "/KELD/SUB");
    // A lower-case host name: its directory's names are needed to find it.
    writeHost(hd + "/KELD/SUB/game.dat", "first");
    hookCriticalErrors();
    // KELD and KELD\SUB used often enough for their names to be kept and
    // for SUB to be held open under KELD's watch.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(createWith(("C:\\KELD\\A" + std::to_string(i) + ".TXT").c_str(), "a"), 0);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(readDos("C:\\KELD\\SUB\\GAME.DAT"), "first");
        ASSERT_EQ(createWith(("C:\\KELD\\SUB\\B" + std::to_string(i) + ".TXT").c_str(), "b"), 0);
    }
    // Others, each used as often, push KELD, SUB and their watches out of
    // the caches one after the other.
    for (int d = 0; d < others; d++) {
        std::string dir = "C:\\D" + std::to_string(d);
        if (kind == Others::DriveRoots) {
            dir = std::string(1, char('D' + d)) + ":";
            map(dir[0], vpc::DriveKind::FixedDisk);
        } else {
            ASSERT_EQ(dosMakeDir(dir.c_str()), 0);
        }
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(createWith((dir + "\\F" + std::to_string(i) + ".TXT").c_str(), "f"), 0);
    }
    c.change(hd);
    EXPECT_EQ(readDos("C:\\KELD\\SUB\\GAME.DAT"), c.reads);
    EXPECT_EQ(createWith("C:\\KELD\\SUB\\NEW.TXT", "new"), 0);
    EXPECT_EQ(readHost(hd + "/" + c.newFile), "new");
    EXPECT_EQ(readDos("C:\\KELD\\SUB\\NEW.TXT"), "new");
    EXPECT_TRUE(critical_.calls.empty());
}

// Around each cache's size: 4 held, 8 kept and watched, 16 counted.
INSTANTIATE_TEST_SUITE_P(Sizes, PastTheCaches,
                         testing::Combine(testing::ValuesIn(CHANGES),
                                          testing::Values(0, 3, 4, 5, 7, 8, 9, 15, 16, 17, 20),
                                          testing::Values(Others::Beside, Others::DriveRoots),
                                          testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == Others::Beside ? "Beside"
                                                                               : "DriveRoots") +
                                    (std::get<3>(info.param) ? "_Notices" : "_NoNotices");
                         });

} // namespace
