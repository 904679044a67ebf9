// Checks around every dialog of the program under the fuzzer. The linker
// sends each call of messageBox and promptBox through a wrapper that takes
// the state before the real dialog runs and, when it returns, requires
// the screen (but for the clock's cells), the cursor, the window stack,
// the static pool and the heap to be as before, no DOS call to have been
// made, and the result to be one the dialog can give.
#ifndef FUZZ_DIALOG_WATCH_H
#define FUZZ_DIALOG_WATCH_H

namespace fuzz {

// Forgets dialogs left open by an earlier run and clears the counts.
void dialogWatchReset();
// Dialogs open now (an exit from inside one leaves it counted).
int dialogsOpen();
// Dialogs that returned since the reset.
int dialogsChecked();

} // namespace fuzz

#endif
