// Ctrl-F12 in the terminal (keldinst in tmux): the next free
// keldinst-N.png in the current directory, a picture of the PC screen, and
// no key for the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/frontend/picture.h"
#include "tests/frontend/process.h"

namespace {

namespace fs = std::filesystem;
using fetest::Tmux;

TEST(TerminalScreenshot, CtrlF12WritesTheNextFreePicture) {
    std::string keldinst = fetest::keldinstPath();
    if (keldinst.empty()) GTEST_SKIP() << "keldinst is not built";
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists("/usr/share/consolefonts/default8x16.psf.gz"))
        GTEST_SKIP() << "the console fonts (console-data) are not installed";
    std::string root = fetest::makeTempDir();
    fs::create_directories(root + "/hd");
    fs::create_directories(root + "/cd/KELDINST");
    fetest::writeFile(root + "/cd/KELDINST/A.DAT", "data");
    // keldinst-1.png is taken already.
    fetest::writeFile(root + "/keldinst-1.png", "someone else's");
    {
        Tmux t("cd " + root + " && exec " + keldinst + " --cdrom D=" + root +
               "/cd --drive C=" + root + "/hd\n");
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.waitForText("Press Y if you agree")) << t.capture();
        t.sendKeys({"C-F12"});
        for (int i = 0; i < 200 && !fs::exists(root + "/keldinst-2.png"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // Any key would have ended the run at the terms screen.
        t.sendKeys({"y"});
        EXPECT_TRUE(t.waitForText("CD-ROM Drive")) << t.capture();
        t.sendKeys({"Escape"});
    }
    EXPECT_EQ(fetest::readFile(root + "/keldinst-1.png"), "someone else's");
    fetest::Picture p;
    std::string error;
    ASSERT_TRUE(fetest::readPng(root + "/keldinst-2.png", &p, &error)) << error;
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 400);
    // The terms screen's red, not the desktop's backdrop.
    EXPECT_EQ(p.at(4, 4), 0xAA0000u);
    EXPECT_FALSE(fs::exists(root + "/keldinst-3.png"));
    fetest::removeTree(root);
}

} // namespace
