// The installer's texts.
#include "installer/texts.h"

// Gives storage to the texts that the header declares extern. Those declarations must stay
// included, since a const array at namespace scope is otherwise private to its file. The first two
// texts are taken from macros that the build may set, while the rest are fixed here.
const char rightsNotice[] = KELD_RIGHTS_NOTICE;
const char creditText[] = KELD_CREDIT_TEXT;

// The two literals join into one string: 48 characters with the padding, then 31, make 79. If
// either wording changes length, the padding must change with it.
const char titleLine[] = " Kelderan - Ashfall                             "
                         "Replacement CD-ROM Install v1.0";
// sizeof counts the terminator, hence the - 1. The check has to follow the definition, as the
// header's declaration gives no array size.
static_assert(sizeof(titleLine) - 1 == 79, "the title line fills columns 1-79");

const char sourcePromptText[] = "Enter the letter for your CD-ROM Drive";
const char sourcePromptTitle[] = "Source Drive";
const char sourceFloppyText[] = "Can't install from floppy drives A or B!";
const char targetPromptText[] = "Enter the letter for your Hard Drive";
const char targetPromptTitle[] = "Target Drive";
const char targetFloppyText[] = "Can't install to floppy drives A or B!";
const char cancelStatusText[] = "Press escape (ESC) to cancel";
const char sameDriveText[] = "Source and Target drives can't be the same!!!";
const char sameDriveTitle[] = "Error - Try Again";

const char doneStatusText[] = "Done.";
const char cancelledText[] = "Installation Cancelled.";
const char successText[] = "Installation Successful.";
const char failedText[] = "Installation Failed.";

const char checkingStatusText[] = "Checking for prior installation...";
const char creatingStatusText[] = "Creating target directory...";
const char locatingStatusText[] = "Locating source files...";
const char copyingStatusText[] = "Copying files...";
const char progressTitle[] = "Copying Files";
// Takes exactly one string argument, so the formatting call must change along with it.
const char progressFormat[] = "Current file:  %s";
const char errorTitle[] = "Error";
const char targetDriveError[] = "Fatal error changing to target drive!";
const char targetRootError[] = "Fatal error changing to root of target drive!";
const char priorInstallError[] = "Target directory already exists -\n"
                                 "possibly due to an earlier failed install attempt.\n"
                                 "Please remove it and start again.";
const char createDirError[] = "Unable to create target directory!";
const char sourceDriveError[] = "Fatal error changing to source drive!";
const char sourceDirError[] = "Fatal error changing to source directory!";
const char locateFilesError[] = "Fatal error locating source files!";
const char fullPathError[] = "Unable to obtain full path of source file!";
const char copyError[] = "Error copying file!";

// A single backslash once the escape is resolved.
const char rootDirName[] = "\\";
// A relative name, which DOS resolves against the current directory of the current drive.
const char installDirName[] = "KELD";
// Starts at the root but names no drive, so it depends on which drive is current.
const char sourceDirName[] = "\\KELDINST";
const char allFilesPattern[] = "*.*";
// Repeats the name in installDirName, so the two must change together.
const char targetDirPart[] = "\\KELD\\";
