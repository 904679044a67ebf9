// Key reading, the check for a waiting key and the flush, through the BIOS
// keyboard service (interrupt 16h).
#include "input/keyboard.h"
#include "platform/api/bios.h"

KeyCode getKey(void) {
    Regs r = {};
    r.h.ah = 0x00; // wait for a key and read it
    biosInterrupt(0x16, &r);
    return r.x.ax == 0 ? KEY_BREAK_WORD : r.x.ax;
}

KeyCode keyReady(void) {
    Regs r = {};
    r.h.ah = 0x01; // check: the zero flag set means the buffer is empty
    biosInterrupt(0x16, &r);
    if (r.x.flags & FLAG_ZERO) return 0;
    return r.x.ax == 0 ? KEY_BREAK_READY : r.x.ax;
}

int16_t flushKeys(void) {
    int16_t count = 0;
    while (keyReady()) {
        getKey();
        count++;
    }
    return count;
}
