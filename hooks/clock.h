// The on-screen clock.
//
// clockStart hooks the timer tick (1Ch) with clockTick; every tick then
// repaints seven cells ("12:30pm", " 9:05am") straight into video memory,
// and the time is recomposed from the BIOS tick count on the first tick and
// every 501st after it. clockStop unhooks it and is put on the exit-time
// list the first time the clock starts.
#ifndef HOOKS_CLOCK_H
#define HOOKS_CLOCK_H

#include <stdint.h>

#include "platform/api/bios.h"

const int16_t CLOCK_CELLS = 7;
const int16_t CLOCK_RELOAD = 500;

// The clock's state.
struct ClockState {
    // Seven cells, character byte then attribute byte each: hour tens, hour
    // units, ':', minute tens, minute units, 'a' or 'p', 'm'.
    uint8_t clockCells[CLOCK_CELLS * 2];
    uint16_t clockRow; // 0-based screen position of the first cell
    uint16_t clockCol;
    uint8_t clockOn;         // 1 from clockStart until clockStop unhooked the tick
    uint8_t clockRegistered; // 1 once clockStop is on the exit-time list
    int16_t clockCountdown;  // ticks until the next composition; reloaded with CLOCK_RELOAD
    // What 1Ch held when clockStart ran; clockTick passes every tick on to it.
    InterruptHandler oldTimerVector;
};
extern ClockState clockState;

// Row and column from 1; the low byte of attribute colours the cells.
// 0 when the clock runs; -1 when it already ran (nothing changes) or the
// exit-time list is full (the clock is stopped again).
int16_t clockStart(int16_t row, int16_t column, int16_t attribute);
// 0 after restoring 1Ch; -1 when the clock is not running or 1Ch no longer
// points at clockTick (someone hooked it later; nothing changes).
int16_t clockStop(void);

// The 1Ch handler: counts down, composes when due, paints, chains.
void clockTick(Regs *regs);
// Writes the time of the BIOS tick count into the cells.
void clockCompose(void);
// Copies the seven cells to the screen.
void clockPaint(void);

// Back to the start record; the machine's vectors are not touched.
void clockReset(void);

#endif
