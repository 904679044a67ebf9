// The timer-tick handler of the clock: composes the time from the BIOS tick
// count when due and paints the seven cells on every tick. It uses no DOS
// service and none of the shared write position or attribute of the screen.
#include "hooks/clock.h"

#include "screen/screen.h"

const uint16_t BDA_TICK_HIGH = BDA_TICK_COUNT + 2; // whole "hours" of 65536 ticks
const uint16_t BDA_TICK_MID = BDA_TICK_COUNT + 1;  // 1/256 of such an hour
const uint16_t LAST_HOUR = 23;
const uint16_t LAST_MINUTE = 59;

static uint8_t digit(uint16_t value) {
    return uint8_t('0' + value);
}

void clockCompose(void) {
    clockState.clockCells[10] = 'a';
    uint16_t h = peekWord(BIOS_DATA_SEG, BDA_TICK_HIGH);
    uint16_t minutes = uint16_t((peekByte(BIOS_DATA_SEG, BDA_TICK_MID) * 60u) >> 8);
    // A day holds a few seconds more than 24 of these hours: the last 176
    // ticks before midnight are the day's last minute, not noon.
    if (h >= LAST_HOUR + 1) {
        h = LAST_HOUR;
        minutes = LAST_MINUTE;
    }
    uint16_t hour;
    if (h == 0) {
        hour = 12;
    } else if (h < 12) {
        hour = h;
    } else {
        clockState.clockCells[10] = 'p';
        hour = h == 12 ? 12 : uint16_t(h - 12);
    }
    uint16_t tens = hour / 10;
    clockState.clockCells[0] = tens == 0 ? ' ' : digit(tens);
    clockState.clockCells[2] = digit(hour % 10);
    clockState.clockCells[6] = digit(minutes / 10);
    clockState.clockCells[8] = digit(minutes % 10);
}

void clockPaint(void) {
    uint16_t dest =
        cellOffsetOf(int16_t(clockState.clockRow + 1), int16_t(clockState.clockCol + 1));
    if (screen.snowCheck == 0) {
        pokeBlock(screen.videoSeg, dest, clockState.clockCells, sizeof clockState.clockCells);
        return;
    }
    // Each word goes in at the start of a retrace, with interrupts off only
    // for the wait on the retrace and the write itself.
    for (int16_t i = 0; i < CLOCK_CELLS; i++) {
        uint16_t cell =
            uint16_t(clockState.clockCells[i * 2] | clockState.clockCells[i * 2 + 1] << 8);
        retraceBegin();
        pokeWord(screen.videoSeg, uint16_t(dest + i * 2), cell);
        retraceEnd();
    }
}

void clockTick(Regs *regs) {
    enableInterrupts();
    clockState.clockCountdown--;
    if (clockState.clockCountdown < 0) {
        clockCompose();
        clockState.clockCountdown = CLOCK_RELOAD;
    }
    clockPaint();
    disableInterrupts();
    chainInterrupt(clockState.oldTimerVector, regs);
}
