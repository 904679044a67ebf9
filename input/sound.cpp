// The error beep, the speaker tone on timer counter 2, and the wait by BIOS
// clock ticks.
#include "input/sound.h"
#include "input/keyboard.h"
#include "platform/api/bios.h"

namespace {
const uint16_t TIMER_CONTROL_PORT = 0x43;
const uint16_t TIMER2_PORT = 0x42;
const uint16_t SPEAKER_PORT = 0x61;
const uint8_t TIMER2_SQUARE_WAVE = 0xB6; // counter 2, low then high byte, mode 3, binary
const uint8_t SPEAKER_ON = 0x03;         // gate of counter 2, speaker connected

// Tick count since midnight; *midnight becomes nonzero (the BIOS flag)
// when the read reports that midnight passed since the previous read.
int32_t readTicks(uint8_t *midnight) {
    Regs r = {};
    r.h.ah = 0x00;
    biosInterrupt(0x1A, &r);
    if (r.h.al != 0) *midnight = r.h.al;
    return int32_t(uint32_t(r.x.cx) << 16 | r.x.dx);
}
} // namespace

// The reads clear the BIOS midnight flag, by which DOS moves its date on at
// its own next read of the clock: a flag that any read found is put back
// on the way out, and a wrap inside the wait is told by the count going back.
void delayTicks(int16_t ticks) {
    uint8_t midnight = 0;
    int32_t now = readTicks(&midnight);
    int32_t target = now + int32_t(ticks);
    while (now < target) {
        int32_t before = now;
        now = readTicks(&midnight);
        if (now < before) target -= int32_t(TICKS_PER_DAY);
    }
    if (midnight != 0) pokeByte(BIOS_DATA_SEG, BDA_MIDNIGHT, midnight);
}

void tone(int16_t frequency, int16_t ticks) {
    if (frequency == 0) return;
    outPort(TIMER_CONTROL_PORT, TIMER2_SQUARE_WAVE);
    int32_t divisor = PIT_HZ / int32_t(frequency);
    outPort(TIMER2_PORT, uint8_t(divisor & 0xFF));
    outPort(TIMER2_PORT, uint8_t((divisor >> 8) & 0xFF));
    uint8_t saved = inPort(SPEAKER_PORT);
    outPort(SPEAKER_PORT, uint8_t(saved | SPEAKER_ON));
    delayTicks(ticks);
    outPort(SPEAKER_PORT, saved);
}

void beep(void) {
    tone(beepFreq, beepTicks);
    flushKeys();
}
