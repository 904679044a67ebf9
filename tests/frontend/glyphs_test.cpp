// Code page 437 as the terminal shows it.
#include <gtest/gtest.h>

#include <set>

#include "frontend/terminal/glyphs.h"
#include "frontend/terminal/termcaps.h"

namespace {

using frontend::cp437ToUnicode;

TEST(Cp437, KnownGlyphs) {
    const struct {
        uint8_t ch;
        char32_t cp;
    } known[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x0D, 0x266A},
        {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x41, 0x0041}, {0x7F, 0x2302}, {0x80, 0x00C7},
        {0x9C, 0x00A3}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551}, {0xC4, 0x2500},
        {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFA, 0x00B7},
        {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (auto &k : known)
        EXPECT_EQ(uint32_t(cp437ToUnicode(k.ch)), uint32_t(k.cp))
            << "character " << std::hex << int(k.ch);
}

// No cell may send a control code to the terminal, and no two characters
// may look the same (but 00h, which is blank like the space).
TEST(Cp437, EveryCharacterIsAPrintableGlyphOfItsOwn) {
    std::set<char32_t> seen;
    EXPECT_EQ(uint32_t(cp437ToUnicode(0)), 0x20u);
    for (int ch = 1; ch < 256; ch++) {
        char32_t cp = cp437ToUnicode(uint8_t(ch));
        EXPECT_GE(cp, 0x20u) << ch;
        EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << ch;
        EXPECT_TRUE(seen.insert(cp).second)
            << "two characters show as U+" << std::hex << uint32_t(cp);
    }
}

TEST(Cp437, TypedCharactersMapBack) {
    for (int ch = 0x80; ch < 0x100; ch++)
        EXPECT_EQ(frontend::unicodeToCp437(cp437ToUnicode(uint8_t(ch))), ch);
    EXPECT_EQ(frontend::unicodeToCp437(0x20AC), -1); // the euro sign has no place
}

TEST(Cp437, Utf8Encoding) {
    EXPECT_EQ(frontend::utf8(0x41), "A");
    EXPECT_EQ(frontend::utf8(0xE9), "\xc3\xa9");
    EXPECT_EQ(frontend::utf8(0x2554), "\xe2\x95\x94");
}

TEST(GlyphMap, Utf8TerminalGetsUnicode) {
    frontend::GlyphMap map(true, "");
    EXPECT_EQ(map.glyph(0xC9).text, "\xe2\x95\x94");
    EXPECT_FALSE(map.glyph(0xC9).acs);
    EXPECT_EQ(map.glyph(0x03).text, "\xe2\x99\xa5");
}

// Without UTF-8 nothing but ASCII (and the terminal's own line drawing)
// may reach the terminal.
TEST(GlyphMap, NonUtf8TerminalGetsOnlyAscii) {
    for (bool withAcs : {false, true}) {
        frontend::GlyphMap map(false, withAcs ? frontend::TermCaps::xtermLike().acsc : "");
        for (int ch = 0; ch < 256; ch++) {
            const frontend::Glyph &g = map.glyph(uint8_t(ch));
            ASSERT_EQ(g.text.size(), 1u) << ch;
            EXPECT_GE(uint8_t(g.text[0]), 0x20) << ch;
            EXPECT_LT(uint8_t(g.text[0]), 0x7F) << ch;
            if (!withAcs) {
                EXPECT_FALSE(g.acs);
            }
        }
    }
}

TEST(GlyphMap, BoxCharactersUseTheTerminalsLineDrawing) {
    const struct {
        uint8_t ch;
        char acs;  // in the alternate set
        char text; // without one
    } boxes[] = {{0xC9, 'l', '+'}, {0xBB, 'k', '+'}, {0xC8, 'm', '+'}, {0xBC, 'j', '+'},
                 {0xCD, 'q', '='}, {0xC4, 'q', '-'}, {0xBA, 'x', '|'}, {0xB3, 'x', '|'},
                 {0xCC, 't', '+'}, {0xB9, 'u', '+'}, {0xC5, 'n', '+'}, {0xB0, 'a', ':'}};
    frontend::GlyphMap acs(false, frontend::TermCaps::xtermLike().acsc);
    frontend::GlyphMap plain(false, "");
    for (auto &b : boxes) {
        EXPECT_TRUE(acs.glyph(b.ch).acs) << std::hex << int(b.ch);
        EXPECT_EQ(acs.glyph(b.ch).text, std::string(1, b.acs)) << std::hex << int(b.ch);
        EXPECT_EQ(plain.glyph(b.ch).text, std::string(1, b.text)) << std::hex << int(b.ch);
    }
    // A terminal whose acsc maps a line to another character of its own.
    frontend::GlyphMap mapped(false, "q-x|");
    EXPECT_EQ(mapped.glyph(0xC4).text, "-");
    EXPECT_TRUE(mapped.glyph(0xC4).acs);
    EXPECT_FALSE(mapped.glyph(0xC9).acs); // 'l' is not in this acsc
    // Letters stay plain look-alikes.
    EXPECT_EQ(acs.glyph(0x82).text, "e");
    EXPECT_FALSE(acs.glyph(0x82).acs);
}

} // namespace
