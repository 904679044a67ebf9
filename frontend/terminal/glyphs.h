// Code page 437 as the terminal shows it: the Unicode glyph of every
// character code (00h-1Fh and 7Fh as their screen symbols, not control
// codes), and for terminals without UTF-8 a line-drawing character of the
// terminal's alternate set for the box characters or a plain ASCII
// look-alike for the rest.
#ifndef FRONTEND_TERMINAL_GLYPHS_H
#define FRONTEND_TERMINAL_GLYPHS_H

#include <cstdint>
#include <string>

namespace frontend {

// Unicode code point of a code page 437 character.
char32_t cp437ToUnicode(uint8_t ch);
// The code page 437 character of a code point; -1 when it has none.
int unicodeToCp437(char32_t cp);
// UTF-8 bytes of a code point.
std::string utf8(char32_t cp);
// The VT100 line-drawing character (as listed in terminfo acsc) that draws a
// box, block or shade character; 0 for the rest.
char cp437ToAcs(uint8_t ch);
// A printable ASCII character (20h-7Eh) that resembles the character.
char cp437ToAscii(uint8_t ch);

// How a cell's character is written to the terminal.
struct Glyph {
    std::string text; // bytes to send
    bool acs;         // in the alternate character set
};

// Maps characters for one kind of terminal: UTF-8, or ASCII with the
// terminal's line drawing (acsc pairs: VT100 character, terminal character;
// empty when it has none).
class GlyphMap {
  public:
    GlyphMap(bool utf8, const std::string &acsc);
    const Glyph &glyph(uint8_t ch) const { return glyphs_[ch]; }

  private:
    Glyph glyphs_[256];
};

} // namespace frontend

#endif
