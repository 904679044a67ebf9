// Terminal input to BIOS key words (scan code high, character low) by the
// PC keyboard's table: printable characters, Ctrl and Alt (ESC prefix)
// combinations, Enter, Esc, Backspace, Tab, Shift-Tab, the cursor block,
// F1-F10 with Shift, Ctrl and Alt, and the keypad, in the forms xterm,
// tmux, rxvt and the Linux console send. Ctrl-\ stands for Ctrl-Break;
// Ctrl-F12 (as xterm and rxvt send it) asks for a screenshot.
//
// Other keys the standard BIOS keyboard service does not report (F11, F12,
// Ctrl-Up, Alt with a cursor key, ...) produce nothing. Device control
// strings (ESC P ... ESC \) are the terminal's reports, never keys; the
// cursor style report is kept for the caller.
#ifndef FRONTEND_TERMINAL_KEYS_H
#define FRONTEND_TERMINAL_KEYS_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace frontend {

struct KeyEvent {
    uint16_t word;           // BIOS key word; 0 with ctrlBreak or screenshot
    bool ctrlBreak;          // the key combination that stands for Ctrl-Break
    bool screenshot = false; // Ctrl-F12: a picture of the screen, no key of the PC
    bool operator==(const KeyEvent &) const = default;
};

// The byte that stands for Ctrl-Break: Ctrl-\ (1Ch).
const uint8_t CTRL_BREAK_BYTE = 0x1C;
// How long a lone ESC waits for the rest of a sequence unless ESCDELAY
// (milliseconds) says otherwise.
const int DEFAULT_ESC_DELAY_MS = 25;

class KeyDecoder {
  public:
    virtual ~KeyDecoder() = default;
    // Bytes as the terminal sent them, in any pieces.
    virtual void feed(const char *data, size_t n) = 0;
    // Bytes wait for the rest of a sequence or character.
    virtual bool pending() const = 0;
    // Nothing more came within the escape delay: decide what is pending
    // (a lone ESC is the Esc key, ESC and one character an Alt key).
    virtual void timeout() = 0;
    // The next decoded key; false when there is none.
    virtual bool next(KeyEvent *out) = 0;
    // The terminal's answer to the cursor style query (DECRQSS for
    // DECSCUSR) that came among the keys, once; false when none came.
    virtual bool takeCursorStyleReport(int *decscusr) = 0;
};

// utf8: the terminal sends UTF-8 (characters of code page 437 become their
// character codes); otherwise bytes from 80h on are ignored.
std::unique_ptr<KeyDecoder> makeTerminalKeyDecoder(bool utf8);

} // namespace frontend

#endif
