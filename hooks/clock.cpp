// Starting and stopping the clock: hooking and unhooking the timer tick.
// The tick handler itself lives in clocktick.cpp.
#include "hooks/clock.h"

#include "platform/api/dos.h"
#include "platform/api/runtime.h"

// Stopped, and "00:00am" in blank attributes until clockStart colours it.
static constexpr ClockState clockAtStart = {
    {'0', ' ', '0', ' ', ':', ' ', '0', ' ', '0', ' ', 'a', ' ', 'm', ' '}, 0, 0, 0, 0, 0, nullptr};

ClockState clockState = clockAtStart;

void clockReset(void) {
    clockState = clockAtStart;
}

const uint8_t INT_TIMER_TICK = 0x1C;

// The exit-time list takes functions without a result.
static void clockStopAtExit(void) {
    clockStop();
}

int16_t clockStart(int16_t row, int16_t column, int16_t attribute) {
    if (clockState.clockOn == 1) return -1;
    clockState.clockRow = uint16_t(row - 1);
    clockState.clockCol = uint16_t(column - 1);
    for (int16_t i = 0; i < CLOCK_CELLS; i++)
        clockState.clockCells[i * 2 + 1] = uint8_t(attribute);
    clockState.oldTimerVector = dosGetVector(INT_TIMER_TICK);
    dosSetVector(INT_TIMER_TICK, clockTick);
    clockState.clockOn = 1;
    if (clockState.clockRegistered == 1) return 0;
    clockState.clockRegistered = 1;
    if (registerAtExit(clockStopAtExit) != 0) {
        clockStop();
        clockState.clockRegistered = 0;
        return -1;
    }
    return 0;
}

int16_t clockStop(void) {
    if (clockState.clockOn == 0) return -1;
    // Someone hooked the tick after us and chains to clockTick: taking our
    // handler out now would cut theirs off too.
    if (dosGetVector(INT_TIMER_TICK) != clockTick) return -1;
    dosSetVector(INT_TIMER_TICK, clockState.oldTimerVector);
    clockState.clockOn = 0;
    return 0;
}
