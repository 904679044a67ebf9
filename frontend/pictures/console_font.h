// The PC-style font of screenshots: the console fonts of code page 437 in
// the layout of the VGA's character generator (PSF version 1, gzip
// compressed as Debian's console-data ships them), read at run time.
//
// 8x16 cells come from default8x16; 8x8 cells (43 and 50 rows, as EGA and
// VGA show them, and every CGA screen) from default8x9 without its ninth
// line, which repeats the eighth for the line-drawing characters only.
#ifndef FRONTEND_PICTURES_CONSOLE_FONT_H
#define FRONTEND_PICTURES_CONSOLE_FONT_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/vpc.h"

namespace frontend {

struct ConsoleFont {
    int height = 0;              // lines per character; 8 pixels wide
    std::vector<uint8_t> glyphs; // 256 characters, a byte a line, bit 7 leftmost
    const uint8_t *glyph(uint8_t ch) const { return glyphs.data() + size_t(ch) * height; }
};

// Where the fonts are looked for.
const char *const CONSOLE_FONT_DIR = "/usr/share/consolefonts";

// Reads a PSF 1 font of 256 characters or more (plain or gzip compressed)
// and keeps the first `lines` lines of the first 256 characters (0: all).
// false with a one-line reason in *error.
bool readPsfFont(const std::string &path, int lines, ConsoleFont *font, std::string *error);

// The lines of a character cell in a picture of a screen of the given
// adapter and rows: 8 on a CGA (its 640x200 screen) and for 43 and 50 rows,
// else 16 (the VGA's 25 rows; the MDA's and EGA's 14-line cells are drawn
// in the same 16 lines).
int pictureCellHeight(vpc::Adapter adapter, int rows);
// The font of those cells: 8x16 or 8x8; read once, then kept.
const ConsoleFont *pcFont(vpc::Adapter adapter, int rows, std::string *error);

} // namespace frontend

#endif
