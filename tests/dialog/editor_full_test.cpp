// The line editor with a full buffer: 128 characters, the most it holds,
// then one taken away. The cells past the text show the fill character
// (FAh, a centred dot) as with any shorter text: the buffer's terminator
// takes a byte of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog/editor.h"
#include "input/keyboard.h"
#include "tests/dialog/dialog_fixture.h"

namespace {

TEST(EditorFull, AHundredTwentyEightCharactersAndOneLess) {
    harness::Machine m;
    char buffer[160];
    std::string full(128, 'q');
    std::strcpy(buffer, full.c_str()); // a default text as long as it may be
    m.script().key(KEY_END).key(KEY_BACKSPACE).check([&] {
        EXPECT_TRUE(m.shows(5, 10, {"qqqqqqqq··"})) << m.dump();
    });
    m.script().key(KEY_ENTER);
    EXPECT_EQ(m.run([&] { return editField(buffer, 5, 10, 10, 128, &dialogtest::scheme); }), 1);
    EXPECT_EQ(std::string(buffer), std::string(127, 'q'));
}

} // namespace
