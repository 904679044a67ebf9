// Code page 437 tables: Unicode, VT100 line drawing and ASCII look-alikes.
#include "frontend/terminal/glyphs.h"

namespace frontend {

namespace {

// Screen glyphs of 00h-1Fh, then 80h-FFh.
const char32_t lowGlyphs[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Indexed by the character code minus 80h; the order is what unicodeToCp437 inverts, so an entry
// moved here also changes which code a typed character gives.
const char32_t highGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8h
};

// ASCII look-alikes of 00h-1Fh and 80h-FFh, one character each.
const char lowAscii[] = " oo****.#o#mfdd*><|!PS_|^v><L-^v";
const char highAscii[] = "CueaaaaceeeiiiAA"  // 80h
                         "EaAooouuyOUcLYPf"  // 90h
                         "aiounNao?--%%!<>"  // A0h
                         ":%#|++++++|+++++"  // B0h
                         "++++-++++++++=++"  // C0h
                         "+++++++++++#_||\"" // D0h
                         "aBGnEoutOOOd8oen"  // E0h
                         "=+><()/~o..vn2# "; // F0h
// The sizes count the closing NUL, hence 33 and 129. A character lost from a literal would shift
// each look-alike after it, and these checks stop the build instead.
static_assert(sizeof(lowAscii) == 33, "32 look-alikes for 00h-1Fh");
static_assert(sizeof(highAscii) == 129, "128 look-alikes for 80h-FFh");

struct AcsEntry {
    uint8_t ch;
    char acs;
};
// Single and double lines all draw with the terminal's single lines.
const AcsEntry acsTable[] = {
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'},
    {0xCD, 'q'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xBF, 'k'}, {0xBB, 'k'},
    {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'},
    {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC5, 'n'}, {0xCE, 'n'},
    {0xD7, 'n'}, {0xD8, 'n'},
};

} // namespace

// 20h-7Eh are the same in both sets. 7Fh has a case of its own because it lies between the two
// tables and shows as a house, not as the control code DEL.
char32_t cp437ToUnicode(uint8_t ch) {
    if (ch < 0x20) return lowGlyphs[ch];
    if (ch == 0x7F) return 0x2302;
    if (ch < 0x80) return ch;
    return highGlyphs[ch - 0x80];
}

// Inverts cp437ToUnicode by searching all codes, so U+00E9 gives 82h. A symbol from the low table
// gives a code below 20h (U+2665 gives 3), while control code points such as U+000D give -1, as
// the tables hold none.
int unicodeToCp437(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return int(cp);
    // Code 0 is skipped because it shares U+0020 with the space, which is answered above as 20h.
    for (int i = 0; i < 256; i++)
        if (i != 0 && cp437ToUnicode(uint8_t(i)) == cp) return i;
    return -1;
}

// The lead byte carries the length and the top bits, each following byte six more bits. U+2588
// takes three bytes: E2h, then 96h, then 88h. The glyph tables stay below 10000h, so their
// characters need at most three.
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | cp >> 6);
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | cp >> 12);
        s += char(0x80 | (cp >> 6 & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | cp >> 18);
        s += char(0x80 | (cp >> 12 & 0x3F));
        s += char(0x80 | (cp >> 6 & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// The result is a key to look up in the terminal's acsc pairs, not the byte to send: C4h and CDh
// both give 'q'. GlyphMap relies on 0 meaning that there is no such key.
char cp437ToAcs(uint8_t ch) {
    for (const AcsEntry &e : acsTable)
        if (e.ch == ch) return e.acs;
    return 0;
}

char cp437ToAscii(uint8_t ch) {
    if (ch < 0x20) return lowAscii[ch];
    if (ch == 0x7F) return '^';
    if (ch < 0x80) return char(ch);
    return highAscii[ch - 0x80];
}

// Works out the glyph of each of the 256 codes once, so that glyph() is a plain array lookup. A
// UTF-8 terminal takes its text from the Unicode tables, and acsc is then not used.
GlyphMap::GlyphMap(bool utf8Terminal, const std::string &acsc) {
    for (int i = 0; i < 256; i++) {
        uint8_t ch = uint8_t(i);
        Glyph &g = glyphs_[i];
        g.acs = false;
        if (utf8Terminal) {
            g.text = utf8(cp437ToUnicode(ch));
            continue;
        }
        // The look-alike goes in first and stays if the code has no line-drawing character or acsc
        // does not list it.
        g.text = std::string(1, cp437ToAscii(ch));
        char want = cp437ToAcs(ch);
        // Steps through acsc two characters at a time; an odd one left at the end is ignored. With
        // "x3qD", code C4h wants 'q', passes the pair at 0, matches at k = 2 and becomes "D" in
        // the alternate set. The first matching pair wins.
        for (size_t k = 0; want && k + 1 < acsc.size(); k += 2)
            if (acsc[k] == want) {
                g.text = std::string(1, acsc[k + 1]);
                g.acs = true;
                break;
            }
    }
}

} // namespace frontend
