// keldinst's exit statuses: the installer's own (0 after a successful
// installation, 255 when it was refused, cancelled or failed) and those of
// keldinst around it, each with one line on standard error that says why.
#ifndef FRONTEND_PROCESS_EXIT_STATUS_H
#define FRONTEND_PROCESS_EXIT_STATUS_H

namespace frontend {

// A wrong command line, a drive that cannot be used, no terminal; a
// failed write of --help or --version.
const int EXIT_USAGE = 2;
// The keys of --keys ran out.
const int EXIT_KEYS_RAN_OUT = 3;
// The screen never showed the text of --when.
const int EXIT_TEXT_NOT_SHOWN = 4;
// The picture of --screenshot could not be written after the run (a full
// disk, a file-size limit): what the name held before is still there.
const int EXIT_PICTURE_NOT_WRITTEN = 5;
// The host had no memory for the run; the installation stopped where it
// was.
const int EXIT_OUT_OF_MEMORY = 6;

} // namespace frontend

#endif
