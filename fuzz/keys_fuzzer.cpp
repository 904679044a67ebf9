// keldinst's terminal key decoder on arbitrary bytes. Input: byte 0 bit 0
// chooses UTF-8, byte 1 seeds how the rest is cut into pieces. Checked:
//   - every key is Ctrl-Break (with word 0) or a key word of the PC
//     keyboard's table below, which is written out here on its own;
//   - no more keys than bytes;
//   - the keys do not depend on how the bytes arrive in pieces;
//   - after the escape delay nothing stays pending;
//   - with the delay running out between pieces, still only table words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "frontend/terminal/keys.h"

namespace {

using frontend::KeyEvent;

void fail(const char *what, uint16_t word = 0) {
    std::fprintf(stderr, "\n==== invariant broken: %s (%04X)\n", what, word);
    std::abort();
}

// The key words the standard BIOS keyboard service reports (interrupt
// 16h, function 0) on a US keyboard.
std::set<uint16_t> biosKeyTable() {
    std::set<uint16_t> t;
    const char *const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    const char *const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    const uint8_t firstScan[] = {0x02, 0x10, 0x1E, 0x2B};
    for (int r = 0; r < 4; r++) {
        for (int i = 0; rows[r][i]; i++) {
            uint16_t scan = uint16_t((firstScan[r] + i) << 8);
            uint8_t plain = uint8_t(rows[r][i]);
            t.insert(uint16_t(scan | plain));
            t.insert(uint16_t(scan | uint8_t(shifted[r][i])));
            if (plain >= 'a' && plain <= 'z') {
                t.insert(uint16_t(scan | (plain - 'a' + 1))); // Ctrl
                t.insert(scan);                               // Alt
            }
        }
    }
    for (uint16_t w : {0x3920, 0x011B, 0x0E08, 0x0E7F, 0x0F09, 0x0F00, 0x1C0D, 0x1C0A, 0x1A1B,
                       0x2B1C, 0x1B1D, 0x071E, 0x0C1F, 0x0300})
        t.insert(w); // space, Esc, Backspace, Tab, Shift-Tab, Enter and Ctrl combinations
    for (uint16_t s = 0x78; s <= 0x83; s++)
        t.insert(uint16_t(s << 8)); // Alt with 1-0, - and =
    for (uint16_t s = 0x3B; s <= 0x44; s++)
        t.insert(uint16_t(s << 8)); // F1-F10
    for (uint16_t s = 0x54; s <= 0x71; s++)
        t.insert(uint16_t(s << 8)); // F1-F10 with Shift, Ctrl, Alt
    for (uint16_t s : {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53})
        t.insert(uint16_t(s << 8)); // the cursor block
    for (uint16_t s : {0x73, 0x74, 0x75, 0x76, 0x77, 0x84})
        t.insert(uint16_t(s << 8)); // with Ctrl
    // The keypad: * - + and the digits and point with Num Lock.
    for (uint16_t w : {0x372A, 0x4A2D, 0x4E2B, 0x4737, 0x4838, 0x4939, 0x4B34, 0x4C35, 0x4D36,
                       0x4F31, 0x5032, 0x5133, 0x5230, 0x532E})
        t.insert(w);
    // A character code typed with Alt and the keypad: no scan code.
    for (uint16_t c = 1; c <= 0xFF; c++)
        t.insert(c);
    return t;
}

const std::set<uint16_t> &table() {
    static const std::set<uint16_t> t = biosKeyTable();
    return t;
}

std::vector<KeyEvent> drain(frontend::KeyDecoder &d, std::vector<KeyEvent> *into) {
    KeyEvent k;
    while (d.next(&k)) {
        if (k.ctrlBreak && k.screenshot) {
            fail("Ctrl-Break and a screenshot at once");
        } else if (k.ctrlBreak || k.screenshot) {
            if (k.word != 0) fail("Ctrl-Break or a screenshot with a key word", k.word);
        } else if (table().count(k.word) == 0) {
            fail("a key word outside the keyboard's table", k.word);
        }
        into->push_back(k);
    }
    return *into;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    bool utf8 = data[0] & 1;
    uint32_t seed = data[1];
    const char *bytes = reinterpret_cast<const char *>(data + 2);
    size_t n = size - 2;

    // All at once.
    std::vector<KeyEvent> whole;
    {
        auto d = frontend::makeTerminalKeyDecoder(utf8);
        d->feed(bytes, n);
        drain(*d, &whole);
        d->timeout();
        drain(*d, &whole);
        if (d->pending()) fail("bytes still pending after the escape delay");
    }
    if (whole.size() > n) fail("more keys than bytes");

    // In pieces of 1-8 bytes, with and without the delay running out
    // between them.
    for (int withTimeouts = 0; withTimeouts < 2; withTimeouts++) {
        auto d = frontend::makeTerminalKeyDecoder(utf8);
        std::vector<KeyEvent> keys;
        uint32_t x = seed * 2654435761u + 17;
        for (size_t at = 0; at < n;) {
            x = x * 1664525u + 1013904223u;
            size_t piece = 1 + (x >> 28) % 8;
            if (piece > n - at) piece = n - at;
            d->feed(bytes + at, piece);
            at += piece;
            drain(*d, &keys);
            if (withTimeouts && (x & 0x100)) {
                d->timeout();
                drain(*d, &keys);
            }
        }
        d->timeout();
        drain(*d, &keys);
        if (d->pending()) fail("bytes still pending after the escape delay");
        if (!withTimeouts && !(keys == whole)) fail("the keys depend on how the bytes arrive");
    }
    return 0;
}
