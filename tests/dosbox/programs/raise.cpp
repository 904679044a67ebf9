// RAISE.COM: the break and critical-error handlers entered by hand through
// the real entry stubs, as DOSBox raises neither a critical error nor
// Ctrl-Break. With the hooks installed over a screen of known cells it
// raises 24h four times ("drive not ready" on drives C, D, E and F, so
// that each box can be told from the one before): on the program's stack
// twice, answered Retry and then Abort, and twice on a stack of another
// segment, as DOS raises it, answered Retry. Then 1Bh
// with the BIOS break flag set, 23h, and with the clock started one timer
// tick (1Ch) from the foreign stack. Each line of standard output
// tells whether AX came back as wanted, the other registers as they were,
// and the screen as before (but for the tick, which paints the clock);
// one more whether the platform's cli and sti change the interrupt flag;
// the last gives the deepest use of the critical-error handler's and the
// clock's own stacks and of the main stack.
#include "dialog/msgbox.h"
#include "hooks/clock.h"
#include "hooks/hooks.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dos/stack_depth.h"
#include "screen/screen.h"

extern "C" {
// Raise 24h and 1Ch with SS on the segment 1000h above the program's.
void raiseOnForeignStack(Regs *regs);
void raiseTickOnForeignStack(Regs *regs);
Regs *foreignBlock;
uint16_t savedSs;
uint32_t savedEsp;
}

asm(R"(
    .macro RAISE_ON_FOREIGN_STACK name, number
    .text
    .globl \name
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %eax, foreignBlock
    movw %ss, savedSs
    movl %esp, savedEsp
    movw %cs, %ax
    addw $0x1000, %ax
    cli
    movw %ax, %ss
    movl $0xFFF0, %esp
    sti
    movl foreignBlock, %esi
    movw 0(%esi), %ax
    movw 2(%esi), %bx
    movw 4(%esi), %cx
    movw 6(%esi), %dx
    movw 10(%esi), %di
    movw 12(%esi), %bp
    movw 8(%esi), %si
    int $\number
    pushfw
    pushw %si
    movl foreignBlock, %esi
    movw %ax, 0(%esi)
    movw %bx, 2(%esi)
    movw %cx, 4(%esi)
    movw %dx, 6(%esi)
    movw %di, 10(%esi)
    movw %bp, 12(%esi)
    popw 8(%esi)
    popw 14(%esi)
    cli
    movw savedSs, %ss
    movl savedEsp, %esp
    sti
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .endm
    RAISE_ON_FOREIGN_STACK raiseOnForeignStack, 0x24
    RAISE_ON_FOREIGN_STACK raiseTickOnForeignStack, 0x1C
)");

namespace {

const ColorScheme boxScheme = {0x30, 0x3F, 0x47, 0x4F};
const uint16_t CELLS = 80 * 25;
uint16_t before[CELLS];

void out(const char *text) {
    uint16_t done = 0;
    dosWrite(1, text, uint16_t(strLength(text)), &done);
}

void paintPattern(void) {
    for (uint16_t i = 0; i < CELLS; i++)
        pokeWord(screen.videoSeg, uint16_t(i * 2), uint16_t(('A' + i % 26) | (0x10 + i % 7) << 8));
    for (uint16_t i = 0; i < CELLS; i++)
        before[i] = peekWord(screen.videoSeg, uint16_t(i * 2));
}

uint16_t screenChanges(void) {
    uint16_t changed = 0;
    for (uint16_t i = 0; i < CELLS; i++)
        if (peekWord(screen.videoSeg, uint16_t(i * 2)) != before[i]) changed++;
    return changed;
}

Regs markedRegs(uint16_t ax) {
    Regs r = {};
    r.x.ax = ax;
    r.x.bx = 0x1111;
    r.x.cx = 0x2222;
    r.x.dx = 0x3333;
    r.x.si = 0x4444;
    r.x.di = 0x0002; // drive not ready
    r.x.bp = 0x5555;
    return r;
}

const uint16_t FLAG_INTERRUPT = 0x0200;

uint16_t flagsNow(void) {
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %0" : "=r"(flags));
    return flags;
}

bool othersKept(const Regs &r, uint16_t di) {
    return r.x.bx == 0x1111 && r.x.cx == 0x2222 && r.x.dx == 0x3333 && r.x.si == 0x4444 &&
           r.x.di == di && r.x.bp == 0x5555;
}

void report(const char *what, const Regs &r, uint16_t di) {
    char line[96];
    formatText(line, sizeof line, "%s: AX=%04X others %s, screen %s\r\n", what, r.x.ax,
               othersKept(r, di) ? "kept" : "changed",
               screenChanges() == 0 ? "restored" : "changed");
    out(line);
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    detectVideo();
    installHooks(&boxScheme);
    paintPattern();

    Regs r = markedRegs(0x0002); // AH 0: a disk error (read); AL: drive C
    biosInterrupt(0x24, &r);
    report("24h Retry", r, 0x0002);

    r = markedRegs(0x0003);
    biosInterrupt(0x24, &r);
    report("24h Abort", r, 0x0002);

    r = markedRegs(0x0004);
    raiseOnForeignStack(&r);
    report("24h foreign stack Retry", r, 0x0002);
    // Again from the foreign stack: the slot's stack was given back.
    r = markedRegs(0x0005);
    raiseOnForeignStack(&r);
    report("24h foreign stack again Retry", r, 0x0002);

    pokeByte(BIOS_DATA_SEG, BDA_BREAK_FLAG, 0x80);
    r = markedRegs(0x1234);
    r.x.di = 0x6666;
    biosInterrupt(0x1B, &r);
    char line[64];
    formatText(line, sizeof line, "1Bh: break flag %02X\r\n",
               peekByte(BIOS_DATA_SEG, BDA_BREAK_FLAG));
    out(line);
    report("1Bh", r, 0x6666);

    r = markedRegs(0x1234);
    r.x.di = 0x6666;
    biosInterrupt(0x23, &r);
    report("23h", r, 0x6666);

    // Last, as the clock paints over the screen: one tick on a foreign
    // stack, passed on to the previous handler.
    clockStart(2, 74, 0x3F);
    r = markedRegs(0x1234);
    r.x.di = 0x6666;
    raiseTickOnForeignStack(&r);
    report("1Ch foreign stack", r, 0x6666);

    // The interrupt flag as the platform's disableInterrupts and
    // enableInterrupts leave it.
    disableInterrupts();
    bool cleared = !(flagsNow() & FLAG_INTERRUPT);
    enableInterrupts();
    bool set = (flagsNow() & FLAG_INTERRUPT) != 0;
    formatText(line, sizeof line, "interrupt flag: %s by cli, %s by sti\r\n",
               cleared ? "cleared" : "kept", set ? "set" : "left clear");
    out(line);

    formatText(line, sizeof line, "24h stack %u bytes, 1Ch stack %u bytes, main stack %u bytes\r\n",
               handlerStackDepth(criticalErrorHandler), handlerStackDepth(clockTick),
               mainStackDepth());
    out(line);
    exitProgram(0);
}
