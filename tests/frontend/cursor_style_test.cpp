// The cursor style on the way out, with keldinst on a pseudo-terminal that
// this test plays (PtyRun): it reads every byte keldinst writes and answers the
// cursor style query as a terminal that knows its style does, or not at
// all. A style the program never changed is left alone; one it changed is
// put back as the terminal reported it, else by the terminal's reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/frontend/pty_run.h"

namespace {

namespace fs = std::filesystem;
using fetest::PtyRun;

const char QUERY[] = "\033P$q q\033\\";
const char TERMS_PROMPT[] = "any other key will exit";

// The last cursor style sequence (ESC [ n SP q) in bytes; "" for none.
std::string lastCursorStyle(const std::string &bytes) {
    size_t q = bytes.rfind(" q");
    while (q != std::string::npos) {
        size_t start = bytes.rfind("\033[", q);
        if (start != std::string::npos && q - start <= 4 &&
            bytes.find_first_not_of("0123456789", start + 2) == q)
            return bytes.substr(start, q + 2 - start);
        if (q == 0) break;
        q = bytes.rfind(" q", q - 1);
    }
    return "";
}

class CursorStyleOnExit : public fetest::KeldinstRun {
  protected:
    void SetUp() override {
        KeldinstRun::SetUp();
        copySampleCd();
    }
};

TEST_F(CursorStyleOnExit, LeftAloneWhenTheProgramNeverChangedIt) {
    // The terms screen hides the cursor; any key but Y ends the run there.
    PtyRun run(keldinst, drives);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
    ASSERT_TRUE(run.type("n"));
    EXPECT_EQ(run.finish(), 255);
    EXPECT_EQ(lastCursorStyle(run.output()), "") << run.output();
    // Shown again without a change of its blinking (xterm's cnorm: ?12l).
    EXPECT_EQ(run.output().find("\033[?12l"), std::string::npos);
    EXPECT_NE(run.output().rfind("\033[?25h"), std::string::npos);
}

TEST_F(CursorStyleOnExit, PutBackAsTheTerminalReportedItOrByItsReset) {
    const struct {
        const char *reply; // the terminal's answer to the query; "" none
        const char *expected;
    } cases[] = {
        {"\033P1$r5 q\033\\", "\033[5 q"}, // a blinking bar
        {"\033P0$r\033\\", "\033[2 q"},    // the terminal cannot tell: Se
        {"", "\033[2 q"},                  // no answer: Se
    };
    for (auto &c : cases) {
        PtyRun run(keldinst, drives);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor(QUERY)) << run.output();
        ASSERT_TRUE(run.type(c.reply));
        ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
        // The answer is no key: the terms screen still waits.
        size_t mark = run.output().size();
        ASSERT_TRUE(run.type("y"));
        // The prompt shows the cursor in its field, in a style of its own.
        ASSERT_TRUE(run.waitFor("Source Drive", mark)) << run.output();
        ASSERT_TRUE(run.type("\033"));
        ASSERT_TRUE(run.waitFor("Installation Cancelled.", mark)) << c.expected;
        std::string programStyle = lastCursorStyle(run.output());
        EXPECT_NE(programStyle, "");
        EXPECT_NE(programStyle, c.expected);
        ASSERT_TRUE(run.type("\r"));
        EXPECT_EQ(run.finish(), 255);
        EXPECT_EQ(lastCursorStyle(run.output()), c.expected) << c.expected;
    }
}

} // namespace
