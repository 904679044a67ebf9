// MEMHOLD.COM: stays resident over all the memory DOS gave it but the
// paragraphs its command line names (in hex, "MEMHOLD 1030"), so that the
// next program finds that much, less its environment's copy, as the
// largest free block: a PC with little memory left by resident programs.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dos/calls.h"

namespace {

// The hex number of the command tail (its length at PSP:0080h, the text
// after it); 0 when there is none.
uint16_t tailNumber() {
    uint16_t psp = programSegment();
    uint8_t length = peekByte(psp, 0x80);
    uint16_t value = 0;
    for (uint16_t i = 0; i < length; i++) {
        char c = char(toUpperChar(peekByte(psp, uint16_t(0x81 + i))));
        if (c >= '0' && c <= '9')
            value = uint16_t(value << 4 | (c - '0'));
        else if (c >= 'A' && c <= 'F')
            value = uint16_t(value << 4 | (c - 'A' + 10));
    }
    return value;
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    uint16_t psp = programSegment();
    uint16_t given = uint16_t(peekWord(psp, 0x0002) - psp);
    uint16_t left = tailNumber();
    // The whole segment stays resident at least: the program runs in it
    // up to the call.
    uint16_t keep = given > left + 0x1000u ? uint16_t(given - left) : 0x1000;
    DosRegs r = {};
    r.ax = 0x3100; // terminate and stay resident
    r.dx = keep;
    r.ds = psp;
    r.es = psp;
    dosInt21(&r);
    dosExit(255);
}
