// State shared by the parts of the virtual PC (not part of the interface).
#ifndef PLATFORM_HOST_MACHINE_INTERNAL_H
#define PLATFORM_HOST_MACHINE_INTERNAL_H

#include <cstdint>

#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "platform/host/vpc_service.h"

namespace vpc {

// The program's exit, carried to runProgram as an exception of the host.
struct ProgramExit {
    int status;
};
uint64_t bootNs(); // driver time of power-on

} // namespace vpc

namespace vpc::detail {

const uint32_t MEMORY_BYTES = 0x100000;
extern uint8_t mem[MEMORY_BYTES];

inline uint32_t linear(uint16_t seg, uint16_t off) {
    return ((uint32_t(seg) << 4) + off) & (MEMORY_BYTES - 1);
}
inline uint16_t bdaWord(uint16_t off) {
    return uint16_t(mem[0x400 + off] | mem[0x401 + off] << 8);
}
inline void setBdaWord(uint16_t off, uint16_t v) {
    mem[0x400 + off] = uint8_t(v);
    mem[0x401 + off] = uint8_t(v >> 8);
}

Driver *driver();
bool adapterIsMono();                 // the active display is monochrome
uint32_t videoBase();                 // linear address of the active text buffer
void markActivity();                  // the program did something besides polling
void idlePoll(WaitReason reason);     // an empty poll; sleeps after many in a row
void waitForInput(WaitReason reason); // present, then wait until the next tick

void videoPowerOn();
void keyboardPowerOn();
void timerPowerOn();
void deliverKeyboard(); // a pending Ctrl-Break
void deliverTimer();    // due timer ticks
uint64_t nextTickNs();

void videoService(Regs *r);         // 10h
void keyboardService(Regs *r);      // 16h
void timeService(Regs *r);          // 1Ah
uint8_t retraceStatus();            // port 3DAh/3BAh
void videoAccess(uint32_t address); // a read or write of memory, for the pacing count
uint8_t speakerGate();              // port 61h
void setSpeakerGate(uint8_t value); // port 61h
void timerControl(uint8_t value);   // port 43h
void timerCounter2(uint8_t value);  // port 42h
void portsPowerOn();

void heapPowerOn(uint32_t budget);

} // namespace vpc::detail

#endif
