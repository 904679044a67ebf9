// Direct reads and writes of character cells at cellOffset, and the block
// copy of a rectangle of cells.
#include "platform/api/bios.h"
#include "screen/screen.h"

// On a snowing adapter the write sits alone between retraceBegin and retraceEnd, since interrupts
// stay masked until retraceEnd and the pacing covers a single access.
void vputcell(uint16_t cell) {
    if (screen.snowCheck) {
        retraceBegin();
        pokeWord(screen.videoSeg, screen.cellOffset, cell);
        retraceEnd();
    } else {
        pokeWord(screen.videoSeg, screen.cellOffset, cell);
    }
    screen.cellOffset += 2;
}

void vputc(uint16_t ch) {
    // Both halves are masked so that stray high bits of ch cannot leak into the attribute:
    // textAttr 07h and 'A' (41h) give 0741h.
    vputcell(uint16_t((screen.textAttr & 0xFF) << 8 | (ch & 0xFF)));
}

void vputattr(uint16_t attr) {
    // The attribute is the high byte of a little-endian cell word, so it sits one byte past the
    // even offset; the character stays as it was.
    uint16_t at = uint16_t(screen.cellOffset + 1);
    if (screen.snowCheck) {
        retraceBegin();
        pokeByte(screen.videoSeg, at, uint8_t(attr));
        retraceEnd();
    } else {
        pokeByte(screen.videoSeg, at, uint8_t(attr));
    }
    screen.cellOffset += 2;
}

uint16_t vgetcell(void) {
    uint16_t cell;
    if (screen.snowCheck) {
        retraceBegin();
        cell = peekWord(screen.videoSeg, screen.cellOffset);
        retraceEnd();
    } else {
        cell = peekWord(screen.videoSeg, screen.cellOffset);
    }
    screen.cellOffset += 2;
    return cell;
}

void vputs(const char *text) {
    while (*text)
        vputc(uint8_t(*text++));
}

void vputrun(const char *text, int16_t count, uint8_t attr) {
    // A negative count would become a huge unsigned one in the cast below, so it ends here with
    // cellOffset unmoved.
    if (count <= 0) return;
    if (screen.snowCheck) {
        for (int16_t i = 0; i < count; i++)
            vputcell(uint16_t(attr << 8 | uint8_t(text[i])));
        return;
    }
    pokeCells(screen.videoSeg, screen.cellOffset, text, uint16_t(count), attr);
    screen.cellOffset = uint16_t(screen.cellOffset + 2 * count);
}

void vputcn(uint16_t ch, int16_t count) {
    for (int16_t i = 0; i < count; i++)
        vputc(ch);
}

void vputattrn(uint16_t attr, int16_t count) {
    for (int16_t i = 0; i < count; i++)
        vputattr(attr);
}

int16_t vputblock(int16_t left, int16_t top, int16_t right, int16_t bottom, const void *cells) {
    // Both checks come before the first write, so a refused rectangle changes nothing on the
    // screen; they also keep rowBytes positive.
    if (left < 1 || left > right || right > screen.screenCols) return 0;
    if (top < 1 || top > bottom || bottom > screen.screenRows) return 0;
    const uint8_t *src = static_cast<const uint8_t *>(cells);
    uint16_t rowBytes = uint16_t((right - left + 1) * 2);
    for (int16_t row = top; row <= bottom; row++) {
        uint16_t at = cellOffsetOf(row, left);
        if (screen.snowCheck) {
            // One cell per retrace, as every other cell access.
            for (uint16_t i = 0; i < rowBytes; i += 2) {
                uint16_t cell = uint16_t(src[i] | src[i + 1] << 8);
                retraceBegin();
                pokeWord(screen.videoSeg, uint16_t(at + i), cell);
                retraceEnd();
            }
        } else {
            pokeBlock(screen.videoSeg, at, src, rowBytes);
        }
        // The source rows are packed without gaps: columns 10 to 19 take 20 bytes here, while the
        // screen offset moves by 160 on an 80-column screen.
        src += rowBytes;
    }
    return 1;
}
