// The clock of the DOS benchmark programs: timer counter 0 set to the rate
// generator (the BIOS's own period of 65536 counts), read with the BIOS
// tick count into one count of 838.1 ns units.
#ifndef BENCH_DOS_PIT_CLOCK_H
#define BENCH_DOS_PIT_CLOCK_H

#include "platform/api/bios.h"

inline void clockStart() {
    outPort(0x43, 0x34); // counter 0: rate generator, 65536 counts
    outPort(0x40, 0);
    outPort(0x40, 0);
}

// The BIOS ticks times 65536 plus the counts gone in this tick.
inline uint32_t clockNow() {
    disableInterrupts();
    outPort(0x43, 0x00);
    uint16_t lo = inPort(0x40);
    uint16_t hi = inPort(0x40);
    uint32_t ticks = uint32_t(peekWord(0x40, 0x6E)) << 16 | peekWord(0x40, 0x6C);
    enableInterrupts();
    return (ticks << 16) + uint16_t(0 - (lo | hi << 8));
}

// Nanoseconds per round of counts measured over rounds rounds (up to half
// a second measured).
inline uint32_t nsPerRound(uint32_t counts, uint32_t rounds) {
    return counts * 8381u / 10u / rounds;
}

#endif
