// keldinst --keys: the installer run unattended, without a terminal. The
// keys of the list answer the program's key waits; the exit status is the
// program's, or 3 when it waited for a key after the last one (then one
// line on standard error gives the status line's text).
//
// --screenshot writes the screen as it stood when the keys ran out, or at
// the program's last key wait when it ended first; with --when, the first
// screen that showed the text instead (status 4 when none did). Without a
// picture a file of that name that was there keeps what it held. A picture
// file that cannot be made, or a font that cannot be read, is found before
// the run starts: status 2, as for a wrong command line. A picture that
// cannot be written after the run (a full disk) is status 5, and the name
// keeps what it held (PictureFile).
#ifndef FRONTEND_UNATTENDED_HEADLESS_H
#define FRONTEND_UNATTENDED_HEADLESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/process/exit_status.h"
#include "frontend/terminal/keys.h"
#include "frontend/unattended/headless_driver.h"
#include "platform/host/vpc.h"

namespace frontend {

// What an unattended run is given besides the machine.
struct HeadlessRun {
    std::vector<KeyEvent> keys; // --keys, the answers to the key waits in turn
    std::string screenshot;     // --screenshot's file; empty for no picture
    std::string when;           // --when's text; empty to take the last screen
};

// Runs entry on a virtual PC of config with the run's keys; the drives are
// mapped already. Reasons for status 2 go to *error.
int runHeadless(const vpc::MachineConfig &config, const HeadlessRun &run, int16_t (*entry)(),
                std::string *error);

// The text of the status line on the screen (line: the row and attribute
// the program keeps it in; the row holds it when its first cell is a blank
// in that attribute), as UTF-8 without the blanks around it; empty when
// the screen shows none.
std::string statusLineText(const vpc::ScreenView &view, vpc::StatusLine line);

} // namespace frontend

#endif
