// The machine's own power and program run, for the virtual PC as a whole
// (platform/pc/pc.h): it powers the runtime and the DOS file service over
// the machine on and off along with these, and runs a program through the
// runtime's exit. Nothing else calls them.
#ifndef PLATFORM_HOST_VPC_POWER_H
#define PLATFORM_HOST_VPC_POWER_H

#include <cstdint>

#include "platform/host/vpc.h"

namespace vpc {

// Resets the machine (memory, BIOS data area, vectors, video, keyboard,
// timer, ports, heap) and connects the driver.
void machinePowerOn(const MachineConfig &config, Driver *driver);
// Silences the speaker, empties the heap and disconnects the driver.
void machinePowerOff();
// Runs entry on the machine and hands its result to end, which ends the
// program through DOS (dosExit) as a return from main does; returns the
// exit status 0-255, also of an exit from inside the program, with the
// speaker silenced.
int runOnMachine(int16_t (*entry)(), void (*end)(int16_t status));

} // namespace vpc

#endif
