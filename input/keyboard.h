// Keyboard input through the BIOS keyboard service: a blocking read of the
// next key, a check for a waiting key that leaves it in the BIOS buffer,
// and a flush of everything typed ahead. Keys are whole 16-bit BIOS key
// words (scan code high, ASCII low). The module keeps no state of its own.
#ifndef INPUT_KEYBOARD_H
#define INPUT_KEYBOARD_H

#include <stdint.h>

typedef uint16_t KeyCode;

const KeyCode KEY_ESC = 0x011B;
const KeyCode KEY_BACKSPACE = 0x0E08;
const KeyCode KEY_TAB = 0x0F09;
const KeyCode KEY_SHIFT_TAB = 0x0F00;
const KeyCode KEY_UPPER_Y = 0x1559;
const KeyCode KEY_LOWER_Y = 0x1579;
const KeyCode KEY_ENTER = 0x1C0D;
const KeyCode KEY_SPACE = 0x3920;
const KeyCode KEY_F1 = 0x3B00;
const KeyCode KEY_HOME = 0x4700;
const KeyCode KEY_LEFT = 0x4B00;
const KeyCode KEY_RIGHT = 0x4D00;
const KeyCode KEY_END = 0x4F00;
const KeyCode KEY_DEL = 0x5300;

// getKey's answer for the 0000h key word (Ctrl-Break); matches no key.
const KeyCode KEY_BREAK_WORD = 0xFFFF;
// keyReady's answer when the waiting key word is 0000h.
const KeyCode KEY_BREAK_READY = 0x0001;

// Waits for a key and removes it from the BIOS buffer; FFFFh for 0000h.
KeyCode getKey(void);
// 0 when no key waits; else the waiting key (left in the buffer), 0001h
// for a 0000h key word.
KeyCode keyReady(void);
// Removes every waiting key; returns how many.
int16_t flushKeys(void);

#endif
