// The bell of a terminal entry: its own bel string, or BEL (07h) when the
// entry has none, since the installer's beep must reach every terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/terminal/termcaps.h"
#include "tests/frontend/process.h"

namespace {

TEST(TermCapsBell, IsTheEntrysOwnOrBel) {
    if (!std::filesystem::exists("/usr/bin/tic")) GTEST_SKIP() << "no tic to compile an entry";
    std::string dir = fetest::makeTempDir();
    const std::string base = "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J,\n";
    fetest::writeFile(dir + "/entries", "keld-nobell|no bell,\n" + base +
                                            "keld-bell|a bell of its own,\n" + base +
                                            "\tbel=\\E[11~,\n");
    fetest::Result r = fetest::run({"/usr/bin/tic", "-o", dir, dir + "/entries"});
    ASSERT_EQ(r.status, 0) << r.err;
    setenv("TERMINFO", dir.c_str(), 1);
    const struct {
        const char *term, *bel;
    } cases[] = {{"keld-nobell", "\a"}, {"keld-bell", "\033[11~"}};
    for (const auto &c : cases) {
        frontend::TermCaps caps;
        std::string error;
        ASSERT_TRUE(frontend::TermCaps::load(c.term, &caps, &error)) << error;
        EXPECT_EQ(caps.bel, c.bel) << c.term;
    }
    unsetenv("TERMINFO");
    fetest::removeTree(dir);
}

} // namespace
