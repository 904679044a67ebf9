// Reading PSF 1 console fonts: the glyphs kept, and files refused.
#include <gtest/gtest.h>

#include <string>

#include "frontend/pictures/console_font.h"
#include "tests/frontend/process.h"

namespace {

// A PSF 1 header (magic, mode, height) and 256 glyphs: character c's line
// l is c + l.
std::string psf(int height, int glyphs = 256) {
    // Mode 0 promises 256 glyphs whatever glyphs says, so a smaller count gives a file that ends
    // before its header's promise.
    std::string s = {'\x36', '\x04', '\0', char(height)};
    for (int c = 0; c < glyphs; c++)
        for (int l = 0; l < height; l++)
            s += char(c + l);
    return s;
}

TEST(ConsoleFont, KeepsTheLinesAskedFor) {
    std::string dir = fetest::makeTempDir();
    fetest::writeFile(dir + "/f9.psf", psf(9));
    frontend::ConsoleFont font;
    std::string error;
    ASSERT_TRUE(frontend::readPsfFont(dir + "/f9.psf", 8, &font, &error)) << error;
    EXPECT_EQ(font.height, 8);
    EXPECT_EQ(font.glyph(0x41)[0], 0x41);
    EXPECT_EQ(font.glyph(0x41)[7], 0x48);
    // The sum wraps in a byte: 0xFF + 1 is stored as 0x00.
    EXPECT_EQ(font.glyph(0xFF)[1], 0x00);
    // Height 0 asks for the font's own height; the same font object is filled again, so the 8 must
    // give way to 9.
    ASSERT_TRUE(frontend::readPsfFont(dir + "/f9.psf", 0, &font, &error)) << error;
    EXPECT_EQ(font.height, 9);
    fetest::removeTree(dir);
}

TEST(ConsoleFont, RefusedFiles) {
    std::string dir = fetest::makeTempDir();
    fetest::writeFile(dir + "/text", "not a font at all");
    // The header calls for 256 * 16 = 4096 glyph bytes, but only 1600 follow.
    fetest::writeFile(dir + "/short", psf(16, 100));
    // A header alone: height 0 leaves no glyph bytes to read, and this must be refused too.
    fetest::writeFile(dir + "/zero", psf(0));
    const struct {
        std::string name, error;
    } cases[] = {
        {"missing", "cannot read the font " + dir + "/missing: No such file or directory"},
        {"text", dir + "/text is no PSF 1 font"},
        {"short", dir + "/short is cut short"},
        {"zero", dir + "/zero is cut short"},
    };
    for (auto &c : cases) {
        frontend::ConsoleFont font;
        std::string error;
        EXPECT_FALSE(frontend::readPsfFont(dir + "/" + c.name, 0, &font, &error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
    fetest::removeTree(dir);
}

} // namespace
