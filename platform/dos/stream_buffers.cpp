// The stream buffers of the DOS build: outside the program's segment, in
// the memory DOS gave the program above it (a .COM program is given all
// there is, and the program asks DOS for none), shared out evenly between
// the stream records, each at most FE00h bytes (one DOS call, a whole
// number of sectors). With less than a sector's worth each, the streams
// have none and go straight to DOS.
//
// Whether buffers large enough for a chunk are used at all is decided
// once, by timing on the PC's own timer. With buffers, a copy makes one
// DOS call per buffer's worth each way, but moves every byte twice in
// memory (into the caller's chunk and out of it). Without them, each chunk
// takes one DOS read and one DOS write straight between DOS and the chunk,
// and no byte is moved on the way. The moves use the XMS driver's block
// move where there is one and it is quicker, else string moves.
#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/api/transfer.h"
#include "platform/dos/calls.h"
#include "platform/runtime/stream_table.h"

namespace {

const uint16_t BUFFER_MAX_PARAGRAPHS = 0xFE0;
const uint16_t SECTOR_PARAGRAPHS = 0x20;
const uint16_t SEGMENT_PARAGRAPHS = 0x1000;
const uint16_t PSP_MEMORY_TOP = 0x0002; // the first paragraph past the program's memory

// The choice is timed with transfers of the installer's chunk size
// (installer/copy.h), PROBE_ROUNDS of each kind.
const uint16_t PROBE_BYTES = 10240;
const uint16_t PROBE_ROUNDS = 2;

struct BufferPlan {
    bool planned;
    uint16_t paragraphs; // of each buffer; 0: the streams go straight to DOS
    uint16_t firstSegment;
    uint32_t xmsEntry; // the XMS driver (segment high, offset low); 0: moves by the CPU
    StreamChoice measured;
};
BufferPlan plan = {false, 0, 0, 0, {}};

uint32_t offsetOf(const void *p) {
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

// Moves n bytes with a string move, four at a time and the rest singly:
// from the program's segment into seg when intoFar, else from seg.
void farMove(uint16_t seg, uint32_t farOff, uint32_t nearOff, uint32_t n, bool intoFar) {
    uint32_t count = n / 4;
    if (intoFar) {
        asm volatile("pushw %%es\n\tmovw %w[seg], %%es\n\trep movsl\n\t"
                     "movl %[rest], %%ecx\n\trep movsb\n\tpopw %%es"
                     : "+D"(farOff), "+S"(nearOff), "+c"(count)
                     : [seg] "r"(seg), [rest] "r"(n % 4)
                     : "memory");
    } else {
        asm volatile("pushw %%ds\n\tmovw %w[seg], %%ds\n\trep movsl\n\t"
                     "movl %[rest], %%ecx\n\trep movsb\n\tpopw %%ds"
                     : "+D"(nearOff), "+S"(farOff), "+c"(count)
                     : [seg] "r"(seg), [rest] "r"(n % 4)
                     : "memory");
    }
}

// The XMS driver's block move (function 0Bh): handle 0 on both sides, so
// that source and destination are real-mode segment:offset addresses. An
// even length only, as the driver requires.
struct [[gnu::packed]] XmsMove {
    uint32_t length;
    uint16_t sourceHandle;
    uint32_t source; // segment high, offset low
    uint16_t targetHandle;
    uint32_t target;
};
XmsMove xmsBlock;
uint32_t xmsCallEntry; // a global: the far call must not name a stack slot

bool xmsMove(uint32_t length, uint32_t source, uint32_t target) {
    xmsBlock = XmsMove{length, 0, source, 0, target};
    xmsCallEntry = plan.xmsEntry;
    uint32_t ax = 0x0B00;
    uint32_t si = offsetOf(&xmsBlock);
    // The driver may use the upper halves of the 32-bit registers: every
    // one is given up but EBP, kept on the stack.
    asm volatile("pushl %%ebp\n\tpushw %%es\n\tlcallw *%[entry]\n\tpopw %%es\n\tpopl %%ebp"
                 : "+a"(ax), "+S"(si)
                 : [entry] "m"(xmsCallEntry)
                 : "ebx", "ecx", "edx", "edi", "cc", "memory");
    return uint16_t(ax) == 1;
}

// The XMS driver's entry (interrupt 2Fh, 4300h and 4310h); 0 without one.
uint32_t findXms() {
    uint32_t ax = 0x4300;
    asm volatile("int $0x2F" : "+a"(ax) : : "ebx", "ecx", "edx", "cc", "memory");
    if (uint8_t(ax) != 0x80) return 0;
    uint32_t bx = 0, es = 0;
    ax = 0x4310;
    asm volatile("pushw %%es\n\tint $0x2F\n\tmovw %%es, %w[es]\n\tpopw %%es"
                 : "+a"(ax), "=b"(bx), [es] "=d"(es)
                 :
                 : "ecx", "cc", "memory");
    return (es & 0xFFFF) << 16 | (bx & 0xFFFF);
}

// Reads timer counter 0, latched. It counts down from its period and
// starts again, by one per clock in the rate generator's mode and by two
// in the BIOS's square-wave mode. The mode is left as it is: a measured
// step is far shorter than a period of either mode (at least 27 ms at the
// BIOS's rate), and the factor between the modes cancels out in the
// comparison.
uint16_t timerCount() {
    disableInterrupts();
    outPort(0x43, 0x00);
    uint16_t lo = inPort(0x40);
    uint16_t hi = inPort(0x40);
    enableInterrupts();
    return uint16_t(lo | hi << 8);
}

enum ProbeStep { PROBE_CPU_MOVE, PROBE_XMS_MOVE, PROBE_DOS_WRITE };

// Times PROBE_ROUNDS steps of one kind, in timer counts. Each step moves a
// chunk's worth from the program's segment into the first buffer, or
// writes it from that buffer to NUL.
uint32_t probe(ProbeStep step, uint16_t seg, uint16_t nul) {
    uint32_t counts = 0;
    for (uint16_t i = 0; i < PROBE_ROUNDS; i++) {
        uint16_t done = 0;
        uint16_t start = timerCount();
        if (step == PROBE_CPU_MOVE)
            farMove(seg, 0, 0, PROBE_BYTES, true);
        else if (step == PROBE_XMS_MOVE)
            xmsMove(PROBE_BYTES, uint32_t(programSegment()) << 16, uint32_t(seg) << 16);
        else
            dosWriteFar(nul, seg, PROBE_BYTES, &done);
        counts += uint16_t(start - timerCount());
    }
    return counts;
}

// Times a DOS write and a block move of one chunk, and keeps the buffers
// only when the DOS calls they save cost more than the moves they add.
// For each buffer's worth B copied in chunks of c bytes, a copy without
// buffers makes 2B/c DOS calls; with them it makes 2 calls and 2B/c
// moves. So the buffers go when call * (B - c) < move * B. String moves
// are not timed when the XMS driver moves a chunk in under a tenth of a
// call's time: the moves then cost a small part of the calls they save,
// string moves could save no more than that part, and on a slow machine
// timing them is most of the cost of measuring.
void choose(BufferPlan &p) {
    uint32_t bytes = uint32_t(p.paragraphs) * 16;
    uint16_t nul = 0;
    if (bytes < PROBE_BYTES || dosOpen("NUL", 1, &nul) != 0) return;
    uint32_t call = probe(PROBE_DOS_WRITE, p.firstSegment, nul);
    p.measured.dosWrite = call;
    uint32_t xms = findXms();
    uint32_t move = 0;
    if (xms != 0) {
        p.xmsEntry = xms;
        move = probe(PROBE_XMS_MOVE, p.firstSegment, nul);
        p.measured.xmsMove = move;
    }
    if (xms == 0 || move * 10 >= call) {
        uint32_t byCpu = probe(PROBE_CPU_MOVE, p.firstSegment, nul);
        p.measured.cpuMove = byCpu;
        if (xms == 0 || byCpu <= move) {
            move = byCpu;
            p.xmsEntry = 0;
        }
    }
    p.measured.measured = true;
    dosClose(nul);
    if (uint64_t(call) * (bytes - PROBE_BYTES) < uint64_t(move) * bytes) {
        p.paragraphs = 0;
        p.xmsEntry = 0;
    }
}

const BufferPlan &bufferPlan() {
    if (!plan.planned) {
        uint16_t seg = programSegment();
        uint16_t top = peekWord(seg, PSP_MEMORY_TOP);
        uint16_t first = uint16_t(seg + SEGMENT_PARAGRAPHS);
        uint16_t each = top > first ? uint16_t((top - first) / KELD_STREAM_COUNT) : 0;
        if (each > BUFFER_MAX_PARAGRAPHS) each = BUFFER_MAX_PARAGRAPHS;
        each = uint16_t(each - each % SECTOR_PARAGRAPHS);
        plan.paragraphs = each;
        plan.firstSegment = first;
        plan.planned = true;
        choose(plan);
    }
    return plan;
}

uint16_t segmentOf(int16_t slot) {
    const BufferPlan &p = bufferPlan();
    return uint16_t(p.firstSegment + uint16_t(slot) * p.paragraphs);
}

// Moves n bytes between the caller's memory and a buffer: the even part
// by the XMS driver where the plan uses it, and the rest (or all of it,
// should the driver fail) by string moves.
void move(int16_t slot, uint32_t at, const void *nearPtr, uint32_t n, bool intoFar) {
    uint16_t seg = segmentOf(slot);
    uint32_t nearOff = offsetOf(nearPtr);
    uint32_t even = n & ~1u;
    if (plan.xmsEntry != 0 && even != 0) {
        uint32_t nearAddr = uint32_t(programSegment()) << 16 | nearOff;
        uint32_t farAddr = uint32_t(seg) << 16 | at;
        if (xmsMove(even, intoFar ? nearAddr : farAddr, intoFar ? farAddr : nearAddr)) {
            at += even;
            nearOff += even;
            n -= even;
        }
    }
    if (n != 0) farMove(seg, at, nearOff, n, intoFar);
}

} // namespace

const StreamChoice &streamChoice() {
    StreamChoice &c = plan.measured;
    const BufferPlan &p = bufferPlan();
    c.bufferBytes = uint32_t(p.paragraphs) * 16;
    c.byXms = p.xmsEntry != 0;
    return c;
}

uint32_t streamBufferBytes(int16_t) {
    return uint32_t(bufferPlan().paragraphs) * 16;
}

int16_t streamBufferFill(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    uint16_t moved = 0;
    int16_t err = dosReadFar(handle, segmentOf(slot), uint16_t(count), &moved);
    *done = moved;
    return err;
}

int16_t streamBufferDrain(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    uint16_t moved = 0;
    int16_t err = dosWriteFar(handle, segmentOf(slot), uint16_t(count), &moved);
    *done = moved;
    return err;
}

void streamBufferGet(int16_t slot, uint32_t at, void *dst, uint32_t n) {
    move(slot, at, dst, n, false);
}

void streamBufferPut(int16_t slot, uint32_t at, const void *src, uint32_t n) {
    move(slot, at, src, n, true);
}
