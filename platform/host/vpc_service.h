// What the DOS service of the host calls inside the virtual PC: the
// delivery of due interrupts, an interrupt raised through its vector (the
// Ctrl-C and critical-error handlers) and the Ctrl-C key taken from the
// type-ahead buffer.
#ifndef PLATFORM_HOST_VPC_SERVICE_H
#define PLATFORM_HOST_VPC_SERVICE_H

#include <cstdint>

#include "platform/api/bios.h"

namespace vpc {

void deliveryPoint();                        // delivers what is due
void raiseInterrupt(uint8_t intNo, Regs *r); // calls the vector's handler
bool takeKey(uint16_t word);                 // removes the first key if it is word

} // namespace vpc

#endif
