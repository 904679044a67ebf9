// Formatting into a buffer: the conversions the program uses, checked
// against the C library where they agree, the literal copy of unknown
// conversions, and the bounds of the buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/api/runtime.h"

namespace {

struct FormatCase {
    const char *expect;
    std::function<int16_t(char *, size_t)> run;
};

#define CASE(expect, ...)                                                                          \
    FormatCase {                                                                                   \
        expect, [](char *b, size_t n) { return formatText(b, n, __VA_ARGS__); }                    \
    }

TEST(Format, Conversions) {
    const FormatCase cases[] = {
        CASE("0", "%d", 0),
        CASE("-42", "%d", -42),
        CASE("   42|42   |", "%5d|%-5d|", 42, 42),
        CASE("-0042", "%05d", -42),
        CASE("  007", "%5.3d", 7),
        CASE("", "%.0d", 0),
        CASE("+5 5", "%+d% d", 5, 5),
        CASE("65535", "%u", 65535u),
        CASE("beef BEEF 001F 0xff", "%x %X %04X %#x", 0xBEEF, 0xBEEF, 0x1F, 255),
        CASE("-2147483648 4294967295 12345678", "%ld %lu %lx", -2147483647L - 1, 4294967295UL,
             0x12345678L),
        CASE("A|  A|A  |", "%c|%3c|%-3c|", 'A', 'A', 'A'),
        CASE("abc|  abc|abc  |ab", "%s|%5s|%-5s|%.2s", "abc", "abc", "abc", "abc"),
        CASE("(null)", "%s", static_cast<const char *>(nullptr)),
        CASE("100% %", "100%% %%"),
        CASE("   7|7   |ab", "%*d|%-*d|%.*s", 4, 7, 4, 7, 2, "abcdef"),
        CASE("7   |", "%*d|", -4, 7),
        CASE("%q %5q %hd", "%q %5q %hd"),
        CASE("abc%", "abc%"),
        CASE("Error on drive C:\nDrive not ready", "%s\n%s",
             "Error on drive C:", "Drive not ready"),
        CASE("Current file:  E:\\KELDINST\\A.DAT", "Current file:  %s", "E:\\KELDINST\\A.DAT"),
    };
    for (const FormatCase &c : cases) {
        char buf[128];
        int16_t n = c.run(buf, sizeof buf);
        EXPECT_STREQ(buf, c.expect);
        EXPECT_EQ(n, int16_t(std::strlen(c.expect))) << c.expect;
    }
}

// What is not a conversion of ours goes out as written, whatever it took
// from the arguments; a format that ends inside a conversion ends there.
TEST(Format, CopiesWhatItDoesNotConvert) {
    const FormatCase cases[] = {
        CASE("abc%-5", "abc%-5"),
        CASE("%5.2", "%5.2"),
        CASE("%l", "%l"),
        CASE("%lq", "%lq"),
        CASE("%*q|9", "%*q|%d", 3, 9),
        CASE("%|x", "%5%|%s", "x"),
        CASE("(nu|    (|(null)  |", "%.3s|%5.1s|%-8s|", static_cast<const char *>(nullptr),
             static_cast<const char *>(nullptr), static_cast<const char *>(nullptr)),
        CASE("x|", "%s%s|%.s", "", "x", "abc"),
        CASE("", static_cast<const char *>(nullptr)),
    };
    for (const FormatCase &c : cases) {
        char buf[32];
        int16_t n = c.run(buf, sizeof buf);
        EXPECT_STREQ(buf, c.expect);
        EXPECT_EQ(n, int16_t(std::strlen(c.expect))) << c.expect;
    }
}

// Every combination of flags, width and precision of the integer and
// string conversions gives what the C library gives.
TEST(Format, AgreesWithTheCLibrary) {
    const char *flagSets[] = {"", "-", "0", "+", " ", "#", "-0", "+0", "-+", "0#"};
    const char *widths[] = {"", "1", "6", "12"};
    const char *precisions[] = {"", ".0", ".3", ".8"};
    const long values[] = {0, 1, -1, 42, -12345, 65535, LONG_MIN / 4, 0x7FFFFFFF};
    int checked = 0;
    for (const char *f : flagSets)
        for (const char *w : widths)
            for (const char *p : precisions) {
                for (const char *conv : {"d", "i", "u", "x", "X", "ld", "lu", "lx", "lX"}) {
                    bool isLong = conv[0] == 'l';
                    bool isSigned = conv[std::strlen(conv) - 1] == 'd' || conv[0] == 'i';
                    if (std::strchr(f, '#') && isSigned)
                        continue; // '#' with a decimal conversion is undefined in C
                    std::string fmt = std::string("[%") + f + w + p + conv + "]";
                    for (long v : values) {
                        char mine[64], theirs[64];
                        if (isLong) {
                            formatText(mine, sizeof mine, fmt.c_str(), v);
                            std::snprintf(theirs, sizeof theirs, fmt.c_str(), v);
                        } else {
                            int iv = int(v);
                            formatText(mine, sizeof mine, fmt.c_str(), iv);
                            std::snprintf(theirs, sizeof theirs, fmt.c_str(), iv);
                        }
                        ASSERT_STREQ(mine, theirs) << fmt << " with " << v;
                        checked++;
                    }
                }
                if (std::strchr(f, '0') || std::strchr(f, '+') || std::strchr(f, ' ') ||
                    std::strchr(f, '#'))
                    continue; // only '-' is defined for %s and %c
                std::string fmt = std::string("[%") + f + w + p + "s][%" + f + w + "c]";
                char mine[64], theirs[64];
                formatText(mine, sizeof mine, fmt.c_str(), "KELDINST", 'Z');
                std::snprintf(theirs, sizeof theirs, fmt.c_str(), "KELDINST", 'Z');
                ASSERT_STREQ(mine, theirs) << fmt;
            }
    EXPECT_GT(checked, 1000);
}

// The buffer is never written past its size and the result is always
// terminated and counted.
TEST(Format, CutsToTheBuffer) {
    struct Cut {
        size_t size;
        const char *expect;
    };
    const Cut cuts[] = {{1, ""},         {2, "a"},          {5, "abcd"},
                        {9, "abcd   1"}, {10, "abcd   12"}, {11, "abcd   12"}};
    for (const Cut &c : cuts) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        int16_t n = formatText(buf, c.size, "%s%5d", "abcd", 12);
        EXPECT_STREQ(buf, c.expect) << "size " << c.size;
        EXPECT_EQ(n, int16_t(std::strlen(c.expect)));
        for (size_t i = c.size; i < sizeof buf; i++)
            EXPECT_EQ(buf[i], '#') << "byte " << i << " written with size " << c.size;
    }
    // Plain text of the format, before and after a conversion.
    const Cut plainCuts[] = {{1, ""}, {2, "a"}, {3, "ab"}, {4, "abc"}, {5, "abcd"}, {6, "abcdz"}};
    for (const Cut &c : plainCuts) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(formatText(buf, c.size, "ab%sz", "cd"), int16_t(std::strlen(c.expect)));
        EXPECT_STREQ(buf, c.expect) << "size " << c.size;
        EXPECT_EQ(buf[c.size], '#') << "written past size " << c.size;
    }
    // Cut inside a string, its padding, "(null)" and the text after it; a
    // precision beyond the string's end reads no further.
    struct StringCut {
        const char *format;
        const char *arg;
        size_t size;
        const char *expect;
    };
    const StringCut stringCuts[] = {
        {"%s", nullptr, 4, "(nu"},  {"%sxyz", "ab", 4, "abx"}, {"%s|", "abc", 4, "abc"},
        {"%-6s|", "ab", 5, "ab  "}, {"%6s|", "ab", 5, "    "}, {"%.5s", "abcdef", 4, "abc"},
        {"abc%", "", 4, "abc"},     {"abc%", "", 3, "ab"},     {"%.9s|", "abc", 8, "abc|"},
    };
    for (const StringCut &c : stringCuts) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(formatText(buf, c.size, c.format, c.arg), int16_t(std::strlen(c.expect)));
        EXPECT_STREQ(buf, c.expect) << c.format << " size " << c.size;
        EXPECT_EQ(buf[c.size], '#') << c.format << " written past size " << c.size;
    }
    // No result is longer than the largest count the result can give.
    std::string big(40000, '#');
    EXPECT_EQ(formatText(&big[0], big.size(), "%30000s%5000s|", "a", "b"), 0x7FFF);
    EXPECT_EQ(big[29999], 'a');
    EXPECT_EQ(big[0x7FFF], '\0');
    EXPECT_EQ(big[0x7FFF + 1], '#');

    char untouched = '#';
    EXPECT_EQ(formatText(&untouched, 0, "abc"), 0);
    EXPECT_EQ(untouched, '#');

    char small[8];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(formatText(small, 4, "%30000d%-30000s|", 5, "x"), 3);
    EXPECT_STREQ(small, "   ");
    EXPECT_EQ(small[4], '#');
}

} // namespace
