// The error beep, the PC-speaker tone it is made of, and the wait by BIOS
// clock ticks that times it. Only BIOS services and the timer and speaker
// ports are used, so all of it may run inside the critical-error handler.
#ifndef INPUT_SOUND_H
#define INPUT_SOUND_H

#include <stdint.h>

const int16_t beepFreq = 880;            // Hz
const int16_t beepTicks = 2;             // BIOS clock ticks
const int32_t PIT_HZ = 1193180;          // timer chip input clock
const uint32_t TICKS_PER_DAY = 0x1800B0; // the tick count wraps here at midnight

// tone(beepFreq, beepTicks), then flushKeys.
void beep(void);
// Sounds the speaker at frequency Hz for ticks clock ticks, then restores
// the speaker port; frequency 0 does nothing at once.
void tone(int16_t frequency, int16_t ticks);
// Returns once the BIOS tick count has advanced by ticks (across midnight);
// 0 or less returns at once.
void delayTicks(int16_t ticks);

#endif
