// The virtual PC: the host implementation of the platform interface, and
// what a driver needs to run it (this header). What the DOS service calls
// inside the machine is in vpc_service.h, read-outs for tests and the
// fuzzer in vpc_probe.h.
//
// One machine per process, on the program's own thread. A driver connects it
// to the outside world: it supplies the clock, shows the screen, waits for
// input and sounds the speaker. The headless test harness and the terminal
// front end are the two drivers.
//
// Interrupts (timer tick, Ctrl-Break, Ctrl-C, critical error) are delivered
// only at delivery points: inside every platform call and while the program
// waits, and only while the interrupt flag is set. No interrupt nests in
// itself.
#ifndef PLATFORM_HOST_VPC_H
#define PLATFORM_HOST_VPC_H

#include <cstdint>

namespace vpc {

enum class Adapter {
    Mda,             // monochrome display adapter, B000h
    Cga,             // colour graphics adapter (snow-prone), B800h
    EgaColor,        // EGA with a colour display
    VgaColor,        // VGA with a colour display
    EgaMono,         // EGA with a monochrome display, B000h
    VgaMono,         // VGA with a monochrome display, B000h
    CgaWithEgaMono,  // equipment word says colour, EGA BIOS says mono
    MdaWithVgaColor, // equipment word says 80x25 mono, VGA BIOS says colour
};

struct MachineConfig {
    Adapter adapter = Adapter::VgaColor;
    uint16_t rows = 25;             // 43 or 50 on EGA/VGA
    uint16_t cols = 80;             // 40 for a 40-column mode
    uint32_t heapBytes = 64 * 1024; // what heapAlloc may hand out in all
    int64_t startTicks = -1;        // tick count at power-on; -1: local time of day
    bool breakOn = false;           // DOS's break state at power-on (BREAK=ON)
};

// What the driver shows: the active text screen.
struct ScreenView {
    const uint8_t *cells; // character, attribute, row after row
    uint16_t rows;
    uint16_t cols;
    uint8_t cursorRow; // from 0
    uint8_t cursorCol;
    uint16_t cursorShape;                // start line << 8 | end line
    bool cursorVisible;                  // shown, not hidden by shape or parked off screen
    bool mono;                           // a monochrome display
    Adapter adapter = Adapter::VgaColor; // the card, for how it draws cells and the cursor
};

enum class WaitReason {
    Key,  // the program waits for a key
    Time, // the program waits for the clock to advance
};

class Driver {
  public:
    virtual ~Driver() = default;
    // Monotonic time in nanoseconds; the tick count is derived from it.
    virtual uint64_t nowNs() = 0;
    // Shows the screen; called at wait points and at most once per tick.
    virtual void present(const ScreenView &view) = 0;
    // Blocks until input arrived (pushed with pressKey/pressCtrlBreak) or
    // the clock reached deadlineNs.
    virtual void waitInput(uint64_t deadlineNs, WaitReason reason) = 0;
    // Speaker: hz > 0 turns a tone on, 0 turns it off.
    virtual void sound(uint32_t hz) = 0;
};

// Whether the machine is on, and what it was powered on with. It is
// powered on and off, and a program run on it, through platform/pc/pc.h,
// which resets the services over the machine along with it.
bool isPoweredOn();
const MachineConfig &config();

// Keyboard: what a keystroke does. pressKey stores a BIOS key word in the
// type-ahead buffer (15 keys); false when it was full. pressCtrlBreak
// empties the buffer, sets the break flag, raises 1Bh and stores 0000h.
bool pressKey(uint16_t word);
void pressCtrlBreak();
int keyCount(); // keys waiting in the type-ahead buffer
// The key word of a character on the US keyboard layout, the one layout
// of the host: printable ASCII, Enter (CR or LF), Esc, Backspace, Tab and
// the control codes of Ctrl with a letter; 0 for none.
uint16_t keyWordForChar(char c);

// The length of one clock tick (1e9 / 18.2065 ns), for drivers that keep
// virtual time.
uint64_t tickPeriodNs();
// The screen as the driver's present sees it, read at any time.
ScreenView screenView();

// The program's status line: its row (from 1) and the attribute of its
// cells, for a driver that reports what it reads (row 0: the program keeps
// none). The program's main names where the program keeps it; the name
// stays for the process, across power cycles.
struct StatusLine {
    int16_t row = 0;
    uint8_t attr = 0;
};
void nameStatusLine(StatusLine (*where)());
StatusLine statusLine();

} // namespace vpc

#endif
