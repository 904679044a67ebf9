// The Ctrl-Break (1Bh) and Ctrl-C (23h) handlers: both keys are swallowed.
#include "hooks/hooks.h"

const uint8_t BREAK_FLAG_BIT = 0x80;

void breakHandler(Regs *) {
    enableInterrupts();
    uint8_t flag = peekByte(BIOS_DATA_SEG, BDA_BREAK_FLAG);
    pokeByte(BIOS_DATA_SEG, BDA_BREAK_FLAG, uint8_t(flag & ~BREAK_FLAG_BIT));
}

void ctrlCHandler(Regs *) {}
