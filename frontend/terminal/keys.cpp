// The terminal key decoder.
#include "frontend/terminal/keys.h"

#include <deque>
#include <string>
#include <vector>

#include "frontend/terminal/glyphs.h"
#include "platform/host/vpc.h"

namespace frontend {

namespace {

const uint8_t ESC = 0x1B;
const size_t MAX_SEQUENCE = 32; // longer escape sequences are thrown away

// Modifier bits of xterm's "1 + mask" parameter.
const int MOD_SHIFT = 1;
const int MOD_ALT = 2;
const int MOD_CTRL = 4;
const int MOD_META = 8;

// The key words of a key without and with Shift, Ctrl and Alt; 0 where the
// standard keyboard service reports none.
struct KeyRow {
    uint16_t plain, shift, ctrl, alt;
};

enum Named {
    K_NONE,
    K_UP,
    K_DOWN,
    K_RIGHT,
    K_LEFT,
    K_HOME,
    K_END,
    K_INS,
    K_DEL,
    K_PGUP,
    K_PGDN,
    K_F1, // K_F1 + n - 1 for Fn, n = 1..10
    K_F10 = K_F1 + 9,
    K_SHIFT_TAB,
    K_KP_ENTER,
};

const KeyRow cursorRows[] = {
    {0, 0, 0, 0},                // K_NONE
    {0x4800, 0x4800, 0, 0},      // Up
    {0x5000, 0x5000, 0, 0},      // Down
    {0x4D00, 0x4D00, 0x7400, 0}, // Right
    {0x4B00, 0x4B00, 0x7300, 0}, // Left
    {0x4700, 0x4700, 0x7700, 0}, // Home
    {0x4F00, 0x4F00, 0x7500, 0}, // End
    {0x5200, 0x5200, 0, 0},      // Ins
    {0x5300, 0x5300, 0, 0},      // Del
    {0x4900, 0x4900, 0x8400, 0}, // PgUp
    {0x5100, 0x5100, 0x7600, 0}, // PgDn
};

uint16_t namedWord(int key, int mods) {
    if (key == K_NONE) return 0;
    if (key == K_SHIFT_TAB) return 0x0F00;
    if (key == K_KP_ENTER) return 0x1C0D;
    KeyRow row;
    if (key >= K_F1 && key <= K_F10) {
        uint16_t n = uint16_t(key - K_F1);
        row = {uint16_t((0x3B + n) << 8), uint16_t((0x54 + n) << 8), uint16_t((0x5E + n) << 8),
               uint16_t((0x68 + n) << 8)};
    } else {
        row = cursorRows[key];
    }
    // The keyboard's own order: Alt before Ctrl before Shift.
    if (mods & (MOD_ALT | MOD_META)) return row.alt;
    if (mods & MOD_CTRL) return row.ctrl;
    if (mods & MOD_SHIFT) return row.shift;
    return row.plain;
}

// Keys of "ESC [ n ~" (and rxvt's $ ^ @ endings) by n.
int tildeKey(int n) {
    switch (n) {
    case 1:
    case 7:
        return K_HOME;
    case 2:
        return K_INS;
    case 3:
        return K_DEL;
    case 4:
    case 8:
        return K_END;
    case 5:
        return K_PGUP;
    case 6:
        return K_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return K_F1 + n - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return K_F1 + 5 + n - 17;
    default:
        return K_NONE; // F11, F12 and the rest
    }
}

// Keys of a final character shared by the CSI and SS3 forms.
int letterKey(char final) {
    switch (final) {
    case 'A':
        return K_UP;
    case 'B':
        return K_DOWN;
    case 'C':
        return K_RIGHT;
    case 'D':
        return K_LEFT;
    case 'H':
        return K_HOME;
    case 'F':
        return K_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return K_F1 + (final - 'P');
    case 'Z':
        return K_SHIFT_TAB;
    default:
        return K_NONE;
    }
}

// The keypad in application mode: ESC O and a letter.
uint16_t keypadWord(char final) {
    static const struct {
        char final;
        uint16_t word;
    } pad[] = {{'M', 0x1C0D}, {'j', 0x372A}, {'k', 0x4E2B}, {'l', 0x332C}, {'m', 0x4A2D},
               {'n', 0x532E}, {'o', 0x352F}, {'p', 0x5230}, {'q', 0x4F31}, {'r', 0x5032},
               {'s', 0x5133}, {'t', 0x4B34}, {'u', 0x4C35}, {'v', 0x4D36}, {'w', 0x4737},
               {'x', 0x4838}, {'y', 0x4939}, {'X', 0x0D3D}};
    for (auto &p : pad)
        if (p.final == final) return p.word;
    return 0;
}

// A parsed escape sequence: ESC, then '[' or 'O', parameters, final.
struct Sequence {
    char intro = 0;          // '[' or 'O'
    std::vector<int> params; // -1 for an empty parameter
    char final = 0;
    bool linuxFunction = false; // ESC [ [ A..E
    bool other = false;         // private or intermediate bytes: no key
};

int modsOf(const Sequence &s) {
    if (s.params.size() < 2 || s.params[1] < 1) return 0;
    return s.params[1] - 1;
}

// Ctrl-F12: xterm's ESC [ 24 ; 5 ~ and rxvt's ESC [ 24 ^.
bool isScreenshotKey(const Sequence &s) {
    if (s.intro != '[' || s.other || s.linuxFunction || s.params.empty() || s.params[0] != 24)
        return false;
    if (s.final == '^') return s.params.size() == 1;
    return s.final == '~' && s.params.size() == 2 && modsOf(s) == MOD_CTRL;
}

uint16_t sequenceWord(const Sequence &s, bool altPrefix) {
    int extra = altPrefix ? MOD_ALT : 0;
    if (s.other) return 0;
    if (s.linuxFunction) {
        if (s.final >= 'A' && s.final <= 'E') return namedWord(K_F1 + (s.final - 'A'), extra);
        return 0;
    }
    int first = s.params.empty() ? -1 : s.params[0];
    if (s.intro == 'O') {
        uint16_t pad = keypadWord(s.final);
        if (pad) return pad;
        // rxvt: Ctrl with a cursor key.
        if (s.final >= 'a' && s.final <= 'd')
            return namedWord(letterKey(char(s.final - 'a' + 'A')), MOD_CTRL | extra);
        int mods = s.params.empty() ? 0 : (s.params.back() > 0 ? s.params.back() - 1 : 0);
        return namedWord(letterKey(s.final), mods | extra);
    }
    switch (s.final) {
    case '~':
        return namedWord(tildeKey(first), modsOf(s) | extra);
    case '$': // rxvt: Shift
        return namedWord(tildeKey(first), MOD_SHIFT | extra);
    case '^': // rxvt: Ctrl
        return namedWord(tildeKey(first), MOD_CTRL | extra);
    case '@': // rxvt: Ctrl and Shift
        return namedWord(tildeKey(first), MOD_CTRL | MOD_SHIFT | extra);
    case 'a':
    case 'b':
    case 'c':
    case 'd': // rxvt: Shift with a cursor key
        return namedWord(letterKey(char(s.final - 'a' + 'A')), MOD_SHIFT | extra);
    default:
        if (s.params.size() > 2) return 0;
        if (!s.params.empty() && first != 1 && s.params.size() == 2) return 0;
        return namedWord(letterKey(s.final), modsOf(s) | extra);
    }
}

// Ctrl with a key: the control codes 00h-1Fh.
KeyEvent controlKey(uint8_t b) {
    switch (b) {
    case 0x00:
        return {0x0300, false}; // Ctrl-@ (Ctrl-2, Ctrl-Space)
    case 0x08:
        return {0x0E08, false}; // Backspace
    case 0x09:
        return {0x0F09, false}; // Tab
    case 0x0D:
        return {0x1C0D, false}; // Enter
    case CTRL_BREAK_BYTE:
        return {0, true};
    case 0x1D:
        return {0x1B1D, false}; // Ctrl-]
    case 0x1E:
        return {0x071E, false}; // Ctrl-^ (Ctrl-6)
    case 0x1F:
        return {0x0C1F, false}; // Ctrl-_ (Ctrl--)
    default: {
        // Ctrl and a letter: the letter's scan code, its control code.
        uint16_t scan = uint16_t(vpc::keyWordForChar(char('a' + b - 1)) >> 8);
        return {uint16_t(scan << 8 | b), false};
    }
    }
}

// Alt with a character (ESC prefix); 0 for none.
uint16_t altWord(uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') ch = uint8_t(ch - 'A' + 'a');
    if (ch >= 'a' && ch <= 'z') return uint16_t(vpc::keyWordForChar(char(ch)) & 0xFF00);
    if (ch >= '1' && ch <= '9') return uint16_t((0x78 + ch - '1') << 8);
    switch (ch) {
    case '0':
        return 0x8100;
    case '-':
        return 0x8200;
    case '=':
        return 0x8300;
    case ' ':
        return 0x3920;
    default:
        return 0;
    }
}

class TerminalKeyDecoder : public KeyDecoder {
  public:
    explicit TerminalKeyDecoder(bool utf8) : utf8_(utf8) {}

    void feed(const char *data, size_t n) override {
        buf_.append(data, n);
        process(false);
    }
    bool pending() const override { return !buf_.empty(); }
    void timeout() override { process(true); }
    bool next(KeyEvent *out) override {
        if (keys_.empty()) return false;
        *out = keys_.front();
        keys_.pop_front();
        return true;
    }
    bool takeCursorStyleReport(int *decscusr) override {
        if (styleReport_ < 0) return false;
        *decscusr = styleReport_;
        styleReport_ = -1;
        return true;
    }

  private:
    bool utf8_;
    bool discarding_ = false; // inside an overlong sequence, up to its final byte
    std::string buf_;
    std::deque<KeyEvent> keys_;
    int styleReport_ = -1;

    uint8_t at(size_t i) const { return uint8_t(buf_[i]); }

    void emit(uint16_t word) {
        if (word) keys_.push_back({word, false});
    }

    void process(bool timedOut) {
        while (!buf_.empty()) {
            size_t used = decodeOne(timedOut);
            if (used == 0) break;
            buf_.erase(0, used);
        }
    }

    // Decodes the key at the start of the buffer; the number of bytes it
    // took, 0 when it is incomplete.
    size_t decodeOne(bool timedOut) {
        uint8_t b = at(0);
        if (discarding_) {
            if (b >= 0x20 && b <= 0x7E) {
                discarding_ = b < 0x40 && b != '$';
                return 1;
            }
            discarding_ = false;
        }
        if (b == ESC) return decodeEscape(timedOut);
        if (b >= 0x80) return decodeUtf8(timedOut);
        if (b == 0x7F) {
            emit(0x0E08); // Backspace as most terminals send it
        } else if (b < 0x20) {
            KeyEvent k = controlKey(b);
            if (k.ctrlBreak || k.word) keys_.push_back(k);
        } else {
            emit(vpc::keyWordForChar(char(b)));
        }
        return 1;
    }

    size_t decodeEscape(bool timedOut) {
        size_t size = buf_.size();
        if (size == 1) {
            if (!timedOut) return 0;
            emit(0x011B);
            return 1;
        }
        uint8_t b1 = at(1);
        if (b1 == '[' || b1 == 'O') {
            Sequence s;
            size_t n = parseSequence(1, &s);
            if (n == 0) {
                if (!timedOut) return 0;
                if (size == 2) {
                    emit(altWord(b1)); // Alt and the bracket or O
                    return 2;
                }
                return size; // a sequence cut short: thrown away
            }
            if (isScreenshotKey(s))
                keys_.push_back({0, false, true});
            else
                emit(sequenceWord(s, false));
            return 1 + n;
        }
        if (b1 == 'P' && (size > 2 || !timedOut)) return decodeDeviceString(timedOut);
        if (b1 == ESC) {
            // ESC ESC [ ...: rxvt's Alt with a cursor or function key.
            if (size == 2 && !timedOut) return 0;
            if (size > 2 && (at(2) == '[' || at(2) == 'O')) {
                Sequence s;
                size_t n = parseSequence(2, &s);
                if (n == 0 && !timedOut) return 0;
                if (n != 0) {
                    emit(sequenceWord(s, true));
                    return 2 + n;
                }
            }
            emit(0x011B); // the first of two Esc presses
            return 1;
        }
        if (b1 < 0x20 || b1 == 0x7F) {
            // Alt with a control key is no key of the standard service;
            // Esc goes first, the control key follows.
            emit(0x011B);
            return 1;
        }
        if (b1 < 0x80) {
            emit(altWord(b1));
            return 2;
        }
        return 1; // Alt with a non-ASCII character: only the character counts
    }

    // ESC P, the report, ESC \. Cut short by the delay it is thrown away;
    // one without its end within a sequence's length is no report, and
    // its ESC P is dropped.
    size_t decodeDeviceString(bool timedOut) {
        const size_t lastEnd = 2 + MAX_SEQUENCE; // where its ESC \ may start at the latest
        size_t end = buf_.find("\x1b\\", 2);
        if (end == std::string::npos || end > lastEnd) {
            // Until the buffer holds the longest report, its end may still
            // arrive, whichever way the bytes were cut into pieces.
            bool mayEnd = buf_.size() < lastEnd + 2;
            if (mayEnd && !timedOut) return 0;
            return mayEnd ? buf_.size() : 2;
        }
        // A valid DECRQSS answer for DECSCUSR: "1$r", the style, " q".
        std::string body = buf_.substr(2, end - 2);
        if (body.size() >= 6 && body.compare(0, 3, "1$r") == 0 &&
            body.compare(body.size() - 2, 2, " q") == 0) {
            std::string n = body.substr(3, body.size() - 5);
            if (!n.empty() && n.size() <= 2 &&
                n.find_first_not_of("0123456789") == std::string::npos)
                styleReport_ = std::stoi(n);
        }
        return end + 2;
    }

    // Parses the sequence whose '[' or 'O' stands at start; its length from
    // start, 0 when incomplete. A malformed sequence is taken whole as one
    // that matches no key.
    size_t parseSequence(size_t start, Sequence *s) {
        size_t size = buf_.size();
        s->intro = char(at(start));
        size_t i = start + 1;
        if (s->intro == '[' && i < size && at(i) == '[') {
            if (i + 1 >= size) return 0;
            s->linuxFunction = true;
            s->final = char(at(i + 1));
            return i + 2 - start;
        }
        int value = -1;
        for (; i < size; i++) {
            uint8_t c = at(i);
            if (i - start > MAX_SEQUENCE) { // runaway: dropped up to its final byte
                s->other = true;
                discarding_ = true;
                return i - start;
            }
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                if (value > 9999) value = 9999;
                continue;
            }
            if (c == ';' || c == ':') {
                s->params.push_back(value);
                value = -1;
                continue;
            }
            if (c >= 0x3C && c <= 0x3F) { // private markers < = > ?
                s->other = true;
                continue;
            }
            if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
                if (value >= 0 || !s->params.empty()) s->params.push_back(value);
                s->final = char(c);
                return i + 1 - start;
            }
            if (c >= 0x20 && c <= 0x2F) { // intermediate bytes
                s->other = true;
                continue;
            }
            // A control character inside: the sequence ends before it.
            s->other = true;
            return i - start;
        }
        return 0;
    }

    size_t decodeUtf8(bool timedOut) {
        uint8_t b = at(0);
        if (!utf8_) return 1;
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (len == 0 || b >= 0xF8) return 1; // a stray continuation byte
        if (buf_.size() < len) {
            for (size_t i = 1; i < buf_.size(); i++)
                if ((at(i) & 0xC0) != 0x80) return i; // broken: dropped
            return timedOut ? buf_.size() : 0;
        }
        char32_t cp = b & (0x7F >> len);
        for (size_t i = 1; i < len; i++) {
            if ((at(i) & 0xC0) != 0x80) return i;
            cp = cp << 6 | (at(i) & 0x3F);
        }
        int ch = unicodeToCp437(cp);
        if (ch >= 0x80) emit(uint16_t(ch)); // typed with Alt and the keypad: no scan code
        return len;
    }
};

} // namespace

std::unique_ptr<KeyDecoder> makeTerminalKeyDecoder(bool utf8) {
    return std::make_unique<TerminalKeyDecoder>(utf8);
}

} // namespace frontend
