// The video adapters: interrupts 10h and 11h, text memory, the cursor, the
// teletype, and the status port. In each frame the status port shows the
// display for three reads and then the retrace for two. Accesses to text
// memory are counted, and so, separately, are those not paced by the
// retrace. A paced access is the first since a status read saw a retrace
// begin, with interrupts masked from that read to the access.
#include <cstring>

#include "platform/host/adapters.h"
#include "platform/host/machine_internal.h"
#include "platform/host/vpc_probe.h"

namespace vpc::detail {

namespace {
struct VideoState {
    int statusReadsInFrame = 0; // reads of the status port in this frame
    bool retraceShown = false;  // what the last read of the status port showed
    bool paced = false;         // a retrace began with interrupts masked; no access since
    uint32_t statusReadCount = 0;
    uint32_t accessCount = 0;
    uint32_t unpacedCount = 0;
};
VideoState state;
const int DISPLAY_READS = 3;
const int FRAME_READS = 5;

const AdapterInfo &card() {
    return adapterInfo(config().adapter);
}
bool hasEgaBios() {
    return card().bios != VideoBios::None;
}
// What an EGA/VGA BIOS reports in BH: 0 colour, 1 monochrome.
uint8_t egaMonoFlag() {
    return card().bios == VideoBios::Mono ? 1 : 0;
}
uint16_t rows() {
    return config().rows;
}
uint16_t cols() {
    return config().cols;
}

void blankRect(int top, int left, int bottom, int right, uint8_t attr) {
    uint32_t base = videoBase(), width = cols();
    for (int r = top; r <= bottom; r++) {
        uint8_t *cell = mem + base + (uint32_t(r) * width + uint32_t(left)) * 2;
        for (int c = left; c <= right; c++, cell += 2) {
            cell[0] = ' ';
            cell[1] = attr;
        }
    }
}
void copyRow(int from, int to, int left, int right) {
    uint32_t base = videoBase();
    std::memmove(mem + base + uint32_t(to * cols() + left) * 2,
                 mem + base + uint32_t(from * cols() + left) * 2, size_t(right - left + 1) * 2);
}

void scroll(Regs *r, bool up) {
    int top = r->h.ch, left = r->h.cl, bottom = r->h.dh, right = r->h.dl;
    if (bottom >= rows()) bottom = rows() - 1;
    if (right >= cols()) right = cols() - 1;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    int lines = r->h.al;
    uint8_t attr = r->h.bh;
    if (lines == 0 || lines >= height) {
        blankRect(top, left, bottom, right, attr);
        return;
    }
    if (up) {
        for (int row = top; row + lines <= bottom; row++)
            copyRow(row + lines, row, left, right);
        blankRect(bottom - lines + 1, left, bottom, right, attr);
    } else {
        for (int row = bottom; row - lines >= top; row--)
            copyRow(row - lines, row, left, right);
        blankRect(top, left, top + lines - 1, right, attr);
    }
}
// Interrupt 10h, AH=0Eh, as a VGA BIOS does it in a text mode: a character
// is written at the cursor of the active page, keeping the cell's
// attribute, and the cursor moves on, wrapping to the next row after the
// last column. CR goes to column 0, LF a row down, BS a column back (not
// past 0); BEL would sound, but does nothing here. After each character, a
// cursor below the last row (including one parked there to hide it)
// scrolls the whole screen up one row and moves to the last row. The new
// row takes the attribute of the last row's cell at the cursor's column.
void teletype(uint8_t ch) {
    uint8_t *pos = mem + 0x450 + mem[0x462] * 2;
    int col = pos[0], row = pos[1];
    switch (ch) {
    case 0x07:
        break;
    case 0x08:
        if (col > 0) col--;
        break;
    case '\r':
        col = 0;
        break;
    case '\n':
        row++;
        break;
    default:
        mem[videoBase() + (uint32_t(row) * cols() + uint32_t(col)) * 2] = ch;
        col++;
        break;
    }
    if (col >= cols()) {
        col = 0;
        row++;
    }
    if (row >= rows()) {
        row = rows() - 1;
        uint8_t attr = mem[videoBase() + (uint32_t(row) * cols() + uint32_t(col)) * 2 + 1];
        for (int r = 0; r < row; r++)
            copyRow(r + 1, r, 0, cols() - 1);
        blankRect(row, 0, row, cols() - 1, attr);
    }
    pos[0] = uint8_t(col);
    pos[1] = uint8_t(row);
}
} // namespace

bool adapterIsMono() {
    return card().mono;
}

uint32_t videoBase() {
    return uint32_t(card().videoSegment) << 4;
}

void videoPowerOn() {
    state = VideoState{};
    bool mono = adapterIsMono();
    setBdaWord(0x10, uint16_t(0x0001 | card().equipmentBits)); // a diskette drive, the display
    mem[0x449] = mono ? 7 : (cols() == 40 ? 1 : 3);
    setBdaWord(0x4A, cols());
    setBdaWord(0x4C, uint16_t(rows() * cols() * 2));
    mem[0x460] = mono ? 0x0C : 0x07; // end line
    mem[0x461] = mono ? 0x0B : 0x06; // start line
    mem[0x462] = 0;
    mem[0x484] = uint8_t(rows() - 1);
    setBdaWord(0x63, mono ? 0x3B4 : 0x3D4);
    blankRect(0, 0, rows() - 1, cols() - 1, 0x07);
}

void videoService(Regs *r) {
    uint8_t page = r->h.bh & 7;
    switch (r->h.ah) {
    case 0x01: // cursor shape
        mem[0x460] = r->h.cl;
        mem[0x461] = r->h.ch;
        break;
    case 0x02: // cursor position
        mem[0x450 + page * 2] = r->h.dl;
        mem[0x451 + page * 2] = r->h.dh;
        break;
    case 0x03: // read cursor
        r->h.dl = mem[0x450 + page * 2];
        r->h.dh = mem[0x451 + page * 2];
        r->h.cl = mem[0x460];
        r->h.ch = mem[0x461];
        break;
    case 0x06:
        scroll(r, true);
        break;
    case 0x07:
        scroll(r, false);
        break;
    case 0x0E:
        teletype(r->h.al);
        break;
    case 0x0F: // video state
        r->h.al = mem[0x449];
        r->h.ah = uint8_t(cols());
        r->h.bh = mem[0x462];
        break;
    case 0x12: // EGA information
        if (r->h.bl == 0x10 && hasEgaBios()) {
            r->h.bh = egaMonoFlag();
            r->h.bl = 0x03; // 256 KiB
            r->x.cx = 0x0009;
        }
        break;
    case 0x11: // character generator; AL=30h: font information
        if (r->h.al == 0x30 && hasEgaBios()) {
            r->h.dl = uint8_t(rows() - 1);
            r->x.cx = rows() > 25 ? 8 : (egaMonoFlag() ? 14 : 16);
        }
        break;
    default:
        break;
    }
}

uint8_t retraceStatus() {
    state.statusReadCount++;
    bool inRetrace = state.statusReadsInFrame >= DISPLAY_READS;
    state.statusReadsInFrame = (state.statusReadsInFrame + 1) % FRAME_READS;
    if (inRetrace && !state.retraceShown) state.paced = !interruptsEnabled();
    state.retraceShown = inRetrace;
    uint8_t bit = inRetrace ? 1 : 0;
    return uint8_t(bit | bit << 3); // bit 0 display enable, bit 3 vertical
}

void videoAccess(uint32_t address) {
    uint32_t base = videoBase();
    if (address < base || address >= base + 0x8000) return;
    state.accessCount++;
    if (!state.paced || interruptsEnabled() || !state.retraceShown) state.unpacedCount++;
    state.paced = false;
}

} // namespace vpc::detail

namespace vpc {

VideoPacing videoPacing() {
    return {detail::state.statusReadCount, detail::state.accessCount, detail::state.unpacedCount};
}

} // namespace vpc
