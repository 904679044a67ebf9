// Starting and stopping the clock: hooking and unhooking the timer tick.
// The tick handler itself lives in clocktick.cpp.
#include "hooks/clock.h"

#include "platform/dos.h"
#include "platform/runtime.h"

uint16_t clockRow = 0;
uint16_t clockCol = 0;
uint8_t clockOn = 0;
uint8_t clockRegistered = 0;
InterruptHandler oldTimerVector = nullptr;

const uint8_t INT_TIMER_TICK = 0x1C;

// The exit-time list takes functions without a result.
static void clockStopAtExit(void) {
    clockStop();
}

int16_t clockStart(int16_t row, int16_t column, int16_t attribute) {
    if (clockOn == 1) return -1;
    clockRow = uint16_t(row - 1);
    clockCol = uint16_t(column - 1);
    for (int16_t i = 0; i < CLOCK_CELLS; i++)
        clockCells[i * 2 + 1] = uint8_t(attribute);
    oldTimerVector = dosGetVector(INT_TIMER_TICK);
    dosSetVector(INT_TIMER_TICK, clockTick);
    clockOn = 1;
    if (clockRegistered == 1) return 0;
    clockRegistered = 1;
    if (registerAtExit(clockStopAtExit) != 0) {
        clockStop();
        clockRegistered = 0;
        return -1;
    }
    return 0;
}

int16_t clockStop(void) {
    if (clockOn == 0) return -1;
    // Someone hooked the tick after us and chains to clockTick: taking our
    // handler out now would cut theirs off too.
    if (dosGetVector(INT_TIMER_TICK) != clockTick) return -1;
    dosSetVector(INT_TIMER_TICK, oldTimerVector);
    clockOn = 0;
    return 0;
}
