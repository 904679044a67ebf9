// The wrappers of messageBox and promptBox (linked with --wrap of their
// mangled names) and the checks they make.
#include "fuzz/dialog_watch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/editor.h"
#include "dialog/msgbox.h"
#include "dialog/prompt.h"
#include "fuzz/sandbox.h"
#include "hooks/clock.h"
#include "platform/dosfs/faults.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "window/window.h"

extern "C" {
// With --wrap the linker binds __real_ plus the symbol to the real function and sends calls of the
// plain symbol to __wrap_ plus the symbol. The mangled name spells out the parameter types, so a
// changed signature needs new names here, on the wrapper and in the link option.
int16_t __real__Z10messageBoxPKcS0_sPK11ColorScheme(const char *text, const char *title,
                                                    int16_t set, const ColorScheme *scheme);
int16_t __real__Z9promptBoxPKcPcsS0_PK11ColorScheme(const char *prompt, char *buffer,
                                                    int16_t maxLen, const char *title,
                                                    const ColorScheme *scheme);
}

namespace fuzz {

namespace {

int openCount = 0;
int checkedCount = 0;

// The operations dosCallCount adds up; a dialog's call of an operation not listed here would go
// unnoticed.
const vpc::FaultOp allOps[] = {
    vpc::FaultOp::SelectDrive, vpc::FaultOp::MakeDir,  vpc::FaultOp::ChangeDir,
    vpc::FaultOp::FindFirst,   vpc::FaultOp::FindNext, vpc::FaultOp::Open,
    vpc::FaultOp::Create,      vpc::FaultOp::Read,     vpc::FaultOp::Write,
    vpc::FaultOp::Close,       vpc::FaultOp::Delete,   vpc::FaultOp::CurrentDir,
};

// What a dialog must leave as it found it.
struct Before {
    // Two bytes a cell, row by row: the character, then its attribute.
    std::vector<uint8_t> cells; // the clock's cells blanked
    uint8_t cursorRow, cursorCol;
    uint16_t cursorShape;
    // This and pool are compared as addresses only; what they point to is not looked at.
    Window *top;
    uint8_t *pool;
    uint32_t heapBytes, heapBlocks;
    int dosCalls;
};

// The screen with the clock's seven cells blanked: the clock repaints them
// on every tick, over any window.
std::vector<uint8_t> screenCells() {
    vpc::ScreenView v = vpc::screenView();
    std::vector<uint8_t> cells(v.cells, v.cells + size_t(v.rows) * v.cols * 2);
    if (clockState.clockOn && clockState.clockRow < v.rows) {
        // The second condition clips a clock that runs past the right edge, which would otherwise
        // blank cells of the next row.
        for (int i = 0; i < CLOCK_CELLS && clockState.clockCol + i < v.cols; i++) {
            // With 80 columns, row 0 and column 73 give cell 73, so bytes 146 and 147.
            size_t at = (size_t(clockState.clockRow) * v.cols + clockState.clockCol + i) * 2;
            cells[at] = 0;
            cells[at + 1] = 0;
        }
    }
    return cells;
}

// Only the difference between two totals matters, so the counts need no clearing before a dialog.
int dosCallCount() {
    int n = 0;
    for (vpc::FaultOp op : allOps)
        n += vpc::faultOpCount(op);
    return n;
}

Before takeBefore() {
    vpc::ScreenView v = vpc::screenView();
    // The values must follow the field order of Before: neighbours of the same type, such as the
    // two heap figures, would swap without a compiler error.
    return Before{screenCells(),    v.cursorRow,       v.cursorCol,
                  v.cursorShape,    windows.windowTop, windows.poolTop,
                  vpc::heapInUse(), vpc::heapBlocks(), dosCallCount()};
}

// Expects pictures that differ: when no common byte does, only the length is left to blame. With
// 80 columns, byte 163 is the attribute of cell 81, reported as row 2 col 2, counted from 1.
std::string firstDifferentCell(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    uint16_t cols = vpc::screenView().cols;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] != b[i]) {
            size_t cell = i / 2;
            char buf[96];
            std::snprintf(buf, sizeof buf, "cell row %zu col %zu %s %02X became %02X",
                          cell / cols + 1, cell % cols + 1, i % 2 ? "attribute" : "character", a[i],
                          b[i]);
            return buf;
        }
    }
    return "screen size changed";
}

void checkAfter(const char *dialog, const Before &b) {
    std::string name = dialog;
    std::vector<uint8_t> cells = screenCells();
    if (cells != b.cells)
        invariantFailed(name + " left the screen changed: " + firstDifferentCell(b.cells, cells));
    vpc::ScreenView v = vpc::screenView();
    FUZZ_CHECK(v.cursorRow == b.cursorRow && v.cursorCol == b.cursorCol,
               name + " moved the cursor");
    FUZZ_CHECK(v.cursorShape == b.cursorShape, name + " changed the cursor shape");
    FUZZ_CHECK(windows.windowTop == b.top, name + " left the window stack changed");
    FUZZ_CHECK(windows.poolTop == b.pool, name + " left the static pool changed");
    FUZZ_CHECK(vpc::heapInUse() == b.heapBytes && vpc::heapBlocks() == b.heapBlocks,
               name + " used the heap");
    FUZZ_CHECK(dosCallCount() == b.dosCalls, name + " called DOS");
}

} // namespace

// An exit from inside a dialog skips the wrapper's decrement, so openCount can be above zero here.
void dialogWatchReset() {
    openCount = 0;
    checkedCount = 0;
}

int dialogsOpen() {
    return openCount;
}

int dialogsChecked() {
    return checkedCount;
}

} // namespace fuzz

using namespace fuzz;

extern "C" int16_t __wrap__Z10messageBoxPKcS0_sPK11ColorScheme(const char *text, const char *title,
                                                               int16_t set,
                                                               const ColorScheme *scheme) {
    Before b = takeBefore();
    openCount++;
    int16_t r = __real__Z10messageBoxPKcS0_sPK11ColorScheme(text, title, set, scheme);
    openCount--;
    checkAfter("messageBox", b);
    FUZZ_CHECK(set >= 0 && set < BUTTON_SET_COUNT, "messageBox called with an unknown set");
    // Indexes buttonSets by set, so the range check above has to stay first. A set of 3 buttons
    // allows 0 to 2.
    FUZZ_CHECK(r >= 0 && r < buttonSets[set].count, "messageBox returned no button's value");
    checkedCount++;
    return r;
}

extern "C" int16_t __wrap__Z9promptBoxPKcPcsS0_PK11ColorScheme(const char *prompt, char *buffer,
                                                               int16_t maxLen, const char *title,
                                                               const ColorScheme *scheme) {
    // The dialog gets the caller's own buffer, so the text is copied first for the comparison on
    // Esc. The bound keeps strnlen from running on when no terminator is found.
    std::string text(buffer, strnlen(buffer, EDIT_MAX_LEN + 1));
    Before b = takeBefore();
    openCount++;
    int16_t r = __real__Z9promptBoxPKcPcsS0_PK11ColorScheme(prompt, buffer, maxLen, title, scheme);
    openCount--;
    checkAfter("promptBox", b);
    FUZZ_CHECK(r == 0 || r == 1, "promptBox returned neither 0 nor 1");
    // Counting one past EDIT_MAX_LEN lets an overlong text show up as too long instead of looking
    // like one that just fits.
    size_t len = strnlen(buffer, EDIT_MAX_LEN + 1);
    // On 0 the text must be the one passed in, whatever its length; on 1 only the length is
    // checked: with maxLen 12, 12 characters pass and 13 fail.
    if (r == 0)
        FUZZ_CHECK(std::string(buffer, len) == text, "promptBox changed the text on Esc");
    else
        FUZZ_CHECK(len <= size_t(maxLen), "promptBox returned a text longer than allowed");
    checkedCount++;
    return r;
}
