// String, memory and character helpers: the cases where a careless
// version goes wrong (signs of comparisons, overlapping copies, bytes
// above 7Fh).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/api/runtime.h"

namespace {

TEST(Strings, CompareOrdersAsUnsignedBytes) {
    EXPECT_EQ(strCompare("KELD", "KELD"), 0);
    EXPECT_LT(strCompare("KEL", "KELD"), 0);
    EXPECT_GT(strCompare("KELD", "KEL"), 0);
    EXPECT_LT(strCompare("A", "\x82"), 0); // bytes above 7Fh sort after ASCII
    EXPECT_GT(strCompare("b", "a"), 0);
}

TEST(Strings, UpperCaseTouchesOnlyAsciiLetters) {
    char s[] = "c:\\keld\\n\x82me-1.txt";
    EXPECT_EQ(strUpper(s), s);
    EXPECT_STREQ(s, "C:\\KELD\\N\x82ME-1.TXT");
    EXPECT_EQ(toUpperChar('z'), 'Z');
    EXPECT_EQ(toUpperChar('{'), '{');
    EXPECT_EQ(toLowerChar('@'), '@');
    EXPECT_EQ(toLowerChar('A'), 'a');
    EXPECT_EQ(toUpperChar(0x1E0), 0x1E0);
    EXPECT_TRUE(isAlnumChar('0') && isAlnumChar('z') && isAlnumChar('Q'));
    EXPECT_FALSE(isAlnumChar('_') || isAlnumChar(' ') || isAlnumChar(0xE1));
}

TEST(Strings, CopiesAndFills) {
    char buf[16];
    EXPECT_EQ(strCopy(buf, "KELDINST"), buf);
    EXPECT_STREQ(buf, "KELDINST");
    EXPECT_EQ(strLength(buf), 8u);
    EXPECT_EQ(strLength(""), 0u);

    char over[] = "abcdefgh";
    memCopy(over + 2, over, 5); // forwards overlap
    EXPECT_STREQ(over, "ababcdeh");
    char back[] = "abcdefgh";
    memCopy(back, back + 2, 5); // backwards overlap
    EXPECT_STREQ(back, "cdefgfgh");

    memFill(buf, 0xB0, 4);
    EXPECT_EQ(uint8_t(buf[3]), 0xB0);
    EXPECT_EQ(buf[4], 'I');
}

} // namespace
