// The progress window as the user sees it, left on the screen after a copy
// failed: its frame, title and file line, in its attribute, with the
// shadow beside and below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/keyboard.h"
#include "installer/install.h"
#include "platform/dosfs/faults.h"
#include "screen/screen.h"
#include "tests/installer/install_fixture.h"

namespace {

class ProgressWindow : public installer_test::InstallFixture {};

TEST_F(ProgressWindow, AsLeftAfterAFailedCopy) {
    addSource("GAME.DAT", 10);
    boot();
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Open, 1, vpc::FaultKind::AccessDenied));
    m->script().key(KEY_ENTER); // the error box
    EXPECT_EQ(m->run([] {
        detectVideo();
        screen.textAttr = 0x70;
        clearScreen();
        return installFiles("C", "E");
    }),
              0);
    // Rows 11-16 from column 10: the window (rows 11-15, columns 11-70) on
    // the background, its shadow a column to the right and a row below.
    EXPECT_TRUE(m->shows(11, 10,
                         {
                             " ╔════════════════════╡ Copying Files ╞═════════════════════╗  ",
                             " ║                                                          ║  ",
                             " ║  Current file:  E:\\KELDINST\\GAME.DAT                     ║  ",
                             " ║                                                          ║  ",
                             " ╚══════════════════════════════════════════════════════════╝  ",
                             "                                                               ",
                         }));
    EXPECT_TRUE(m->showsAttrs(11, 10,
                              {
                                  "-wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww--",
                                  "-wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk-",
                                  "-wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk-",
                                  "-wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk-",
                                  "-wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk-",
                                  "--kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-",
                              },
                              {{'-', 0x70}, {'w', 0x1F}, {'k', 0x07}}));
}

} // namespace
