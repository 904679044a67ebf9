// The window module's state and its start record.
#include "window/window.h"

// No window, an empty pool, double-line borders.
static constexpr WindowState windowsAtStart = {
    nullptr, 0x07, {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC}, staticPool};

WindowState windows = windowsAtStart;

void windowReset(void) {
    windows = windowsAtStart;
}
