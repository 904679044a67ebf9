// The deepest use of the program's stacks since start, in bytes: the main
// stack, which the start-up paints, and the stack of the slot that serves
// a handler, painted when the handler gets its slot (0 for a handler
// without one, or whose stack was never used). For measurements.
#ifndef PLATFORM_DOS_STACK_DEPTH_H
#define PLATFORM_DOS_STACK_DEPTH_H

#include "platform/api/bios.h"

const uint8_t STACK_PAINT = 0xA5;
uint16_t mainStackDepth(void);
uint16_t handlerStackDepth(InterruptHandler handler);

#endif
