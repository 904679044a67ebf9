// The virtual PC as a whole: the machine (platform/host/vpc.h) with the
// runtime and the DOS file service over it. Powering it on resets all
// three, so that every program starts on a fresh machine whatever ran
// before it in the process; a program runs on it as from DOS, its return
// from main going through the exit-time list.
#ifndef PLATFORM_PC_PC_H
#define PLATFORM_PC_PC_H

#include <cstdint>

#include "platform/host/vpc.h"

namespace vpc {

// Resets the whole machine (memory, BIOS data area, vectors, keyboard,
// heap), the runtime (exit list, streams) and the DOS file service (open
// files, current directories, current drive; drives stay mapped), and
// connects the driver.
void powerOn(const MachineConfig &config, Driver *driver);
// Closes what the program left open and disconnects the driver.
void powerOff();

// Runs entry on the machine and then the exit-time list, as a program
// returning from main does; returns the exit status 0-255. An exit from
// inside the program (exitProgram, dosExit) ends up here too.
int runProgram(int16_t (*entry)());

} // namespace vpc

#endif
