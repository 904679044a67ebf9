// VECTORS.COM: writes the vectors the installer takes over (1Bh, 1Ch, 23h,
// 24h) to standard output as one line, "1B=SSSS:OOOO 1C=... 23=... 24=...",
// for a check that a run gives them all back.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"

extern "C" [[noreturn]] void programMain(void) {
    static const uint8_t numbers[] = {0x1B, 0x1C, 0x23, 0x24};
    char line[80];
    int16_t n = 0;
    for (uint8_t intNo : numbers) {
        uint32_t far = uint32_t(reinterpret_cast<uintptr_t>(dosGetVector(intNo)));
        n = int16_t(n + formatText(line + n, sizeof line - size_t(n), "%s%02X=%04X:%04X",
                                   n ? " " : "", intNo, unsigned(far >> 16),
                                   unsigned(far & 0xFFFF)));
    }
    n = int16_t(n + formatText(line + n, sizeof line - size_t(n), "\r\n"));
    uint16_t done = 0;
    dosWrite(1, line, uint16_t(n), &done);
    dosExit(0);
}
