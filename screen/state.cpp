// The screen state, its reset and the detection of the video adapter.
#include "platform/api/bios.h"
#include "screen/screen.h"

// The screen at power-on: before detection, an empty cursor stack.
static constexpr ScreenState screenAtStart = {0xB800, 0, 0x07, 0, 25, 80, 0, 0, 25, 0x70, {}, 0};

ScreenState screen = screenAtStart;

void screenReset(void) {
    screen = screenAtStart;
}

// The four BIOS calls share one register block: a call sets only the
// registers it names and sees what the previous call left in the others.
void detectVideo(void) {
    Regs r = {};

    r.h.ah = 0x0F; // video state: AH columns, BH page
    biosInterrupt(0x10, &r);
    screen.screenCols = r.h.ah;
    screen.videoPage = r.h.bh;

    biosInterrupt(0x11, &r); // equipment list: bits 4-5 = 30h, 80x25 mono
    screen.isColor = (r.x.ax & 0x30) == 0x30 ? 0 : 1;

    r.h.ah = 0x12; // EGA information: BL changes when an EGA/VGA BIOS answers
    r.h.bl = 0x10;
    biosInterrupt(0x10, &r);
    uint16_t egaMono = r.h.bh;

    if (r.h.bl == 0x10 || egaMono == screen.isColor) {
        // No EGA/VGA, or one that is not the active display.
        screen.screenRows = 25;
        screen.snowCheck = screen.isColor ? 1 : 0;
    } else {
        r.x.ax = 0x1130; // font information, BH as returned above
        biosInterrupt(0x10, &r);
        screen.screenRows = int16_t(r.h.dl + 1);
        screen.snowCheck = 0;
    }

    screen.videoSeg = screen.isColor ? 0xB800 : 0xB000;
    screen.cellOffset = 0;
}
