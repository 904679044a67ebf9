// VECTORS.COM: writes the vectors the installer takes over (1Bh, 1Ch, 23h,
// 24h) and DOS's break state to standard output as one line,
// "1B=SSSS:OOOO 1C=... 23=... 24=... BREAK=1", for a check that a run gives
// them all back. "VECTORS.COM ON" first turns the break state on, as
// BREAK=ON in CONFIG.SYS would (the shell has no BREAK command).
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dos/calls.h"

namespace {

// Whether the command tail (its length at PSP:0080h, the text after it)
// holds "ON".
bool tailSaysOn() {
    uint16_t psp = programSegment();
    uint8_t length = peekByte(psp, 0x80);
    for (uint16_t i = 0; i + 1 < length; i++)
        if (toUpperChar(peekByte(psp, uint16_t(0x81 + i))) == 'O' &&
            toUpperChar(peekByte(psp, uint16_t(0x82 + i))) == 'N')
            return true;
    return false;
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    if (tailSaysOn()) dosSetBreak(1);
    static const uint8_t numbers[] = {0x1B, 0x1C, 0x23, 0x24};
    char line[80];
    int16_t n = 0;
    for (uint8_t intNo : numbers) {
        uint32_t far = uint32_t(reinterpret_cast<uintptr_t>(dosGetVector(intNo)));
        n = int16_t(n + formatText(line + n, sizeof line - size_t(n), "%s%02X=%04X:%04X",
                                   n ? " " : "", intNo, unsigned(far >> 16),
                                   unsigned(far & 0xFFFF)));
    }
    n = int16_t(n + formatText(line + n, sizeof line - size_t(n), " BREAK=%u\r\n",
                               unsigned(dosGetBreak())));
    uint16_t done = 0;
    dosWrite(1, line, uint16_t(n), &done);
    dosExit(0);
}
