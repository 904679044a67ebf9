// The US keyboard layout: the key word (scan code and character) a
// character is typed with.
#include "platform/host/vpc.h"

namespace vpc {

uint16_t keyWordForChar(char c) {
    // Scan codes of the US layout, by row of the keyboard.
    static const char *const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                       "\\zxcvbnm,./"};
    static const char *const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                          "|ZXCVBNM<>?"};
    static const uint8_t firstScan[] = {0x02, 0x10, 0x1E, 0x2B};
    uint8_t ch = uint8_t(c);
    switch (ch) {
    case ' ':
        return 0x3920;
    case '\r':
    case '\n':
        return 0x1C0D;
    case 0x1B:
        return 0x011B;
    case '\b':
        return 0x0E08;
    case '\t':
        return 0x0F09;
    default:
        break;
    }
    for (int r = 0; r < 4; r++)
        for (int i = 0; rows[r][i]; i++) {
            uint8_t scan = uint8_t(firstScan[r] + i);
            if (ch == uint8_t(rows[r][i]) || ch == uint8_t(shifted[r][i]))
                return uint16_t(scan << 8 | ch);
            // Ctrl with a letter gives its control code.
            if (ch >= 1 && ch <= 26 && rows[r][i] == 'a' + ch - 1) return uint16_t(scan << 8 | ch);
        }
    return 0;
}

} // namespace vpc
