// DOSCALLS.COM: the cost of the DOS platform's way to interrupt 21h. Times
// 2000 calls of get drive (19h) and of a write of no bytes to NUL (40h)
// through the platform's functions, and the same calls as bare
// instructions, by timer counter 0 set to the rate generator; prints the
// microseconds per call of each and what the platform adds. Then the
// stream buffers' plan as the installer would choose it here, with the
// times it was chosen from.
#include "bench/dos/pit_clock.h"
#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dos/calls.h"

namespace {

const uint16_t CALLS = 2000;
const uint16_t STDOUT = 1;

void print(const char *text) {
    uint16_t done = 0;
    dosWrite(STDOUT, text, uint16_t(strLength(text)), &done);
}

void say(const char *what, uint32_t platformNs, uint32_t bareNs) {
    char text[100];
    formatText(text, sizeof text, "%s: platform %lu ns, bare %lu ns, added %ld ns a call\r\n", what,
               (unsigned long)platformNs, (unsigned long)bareNs, long(platformNs) - long(bareNs));
    uint16_t done = 0;
    dosWrite(STDOUT, text, uint16_t(strLength(text)), &done);
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    clockStart();
    uint16_t nul = 0;
    if (dosOpen("NUL", 1, &nul) != 0) exitProgram(1);

    uint32_t t0 = clockNow();
    for (uint16_t i = 0; i < CALLS; i++)
        dosGetDrive();
    uint32_t t1 = clockNow();
    for (uint16_t i = 0; i < CALLS; i++)
        asm volatile("movw $0x1900, %%ax\n\tint $0x21" ::: "eax", "memory");
    uint32_t t2 = clockNow();
    say("get drive", nsPerRound(t1 - t0, CALLS), nsPerRound(t2 - t1, CALLS));

    char byte = 0;
    uint16_t done = 0;
    t0 = clockNow();
    for (uint16_t i = 0; i < CALLS; i++)
        dosWrite(nul, &byte, 0, &done);
    t1 = clockNow();
    for (uint16_t i = 0; i < CALLS; i++)
        asm volatile("movw $0x4000, %%ax\n\tint $0x21"
                     :
                     : "b"(uint32_t(nul)), "c"(0u),
                       "d"(uint32_t(reinterpret_cast<uintptr_t>(&byte)))
                     : "eax", "memory");
    t2 = clockNow();
    say("write", nsPerRound(t1 - t0, CALLS), nsPerRound(t2 - t1, CALLS));
    dosClose(nul);

    // The rounds of stream_buffers.cpp's measures, each a chunk's worth.
    const uint32_t ROUNDS = 2;
    const StreamChoice &c = streamChoice();
    char text[160];
    if (!c.measured) {
        formatText(text, sizeof text, "stream plan: buffers of %lu bytes, not measured\r\n",
                   (unsigned long)c.bufferBytes);
    } else {
        formatText(
            text, sizeof text,
            "stream plan: a chunk moved by string moves %lu ns, by XMS %lu ns (0: not timed), "
            "written to NUL %lu ns: buffers of %lu bytes, moves by %s\r\n",
            (unsigned long)nsPerRound(c.cpuMove, ROUNDS),
            (unsigned long)nsPerRound(c.xmsMove, ROUNDS),
            (unsigned long)nsPerRound(c.dosWrite, ROUNDS), (unsigned long)c.bufferBytes,
            c.bufferBytes == 0 ? "none"
            : c.byXms          ? "XMS"
                               : "string moves");
    }
    print(text);
    exitProgram(0);
}
