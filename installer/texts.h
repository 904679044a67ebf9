// The installer's fixed texts: the build settings (the rights notice of the
// terms screen and the desktop's credit line) and every message, title and
// status text the installer shows.
//
// KELD_RIGHTS_NOTICE and KELD_CREDIT_TEXT may be given on the compiler's
// command line (for example -DKELD_CREDIT_TEXT="\"...\""); the defaults
// below are used otherwise. Their limits are checked when the program is
// built.
#ifndef INSTALLER_TEXTS_H
#define INSTALLER_TEXTS_H

#include <stddef.h>
#include <stdint.h>

#ifndef KELD_RIGHTS_NOTICE
#define KELD_RIGHTS_NOTICE "\"Kelderan - Ashfall\" is copyright Tavorn Software, Ltd."
#endif

#ifndef KELD_CREDIT_TEXT
#define KELD_CREDIT_TEXT "Replacement installer - free to copy, no support given"
#endif

// The notice stands between the side borders of the terms screen; the
// credit line fills at most one 80-column row.
const size_t RIGHTS_NOTICE_MAX = 78;
const size_t CREDIT_TEXT_MAX = 80;

// A one-line text: printable characters only (no line ends, no control
// characters), so it cannot break out of its row.
constexpr bool isOneLineText(const char *s) {
    for (; *s != 0; s++)
        if (static_cast<unsigned char>(*s) < 0x20) return false;
    return true;
}

static_assert(sizeof(KELD_RIGHTS_NOTICE) - 1 <= RIGHTS_NOTICE_MAX,
              "the rights notice holds at most 78 characters");
static_assert(isOneLineText(KELD_RIGHTS_NOTICE), "the rights notice is one line of text");
static_assert(sizeof(KELD_CREDIT_TEXT) - 1 <= CREDIT_TEXT_MAX,
              "the credit text holds at most 80 characters");
static_assert(isOneLineText(KELD_CREDIT_TEXT), "the credit text is one line of text");

extern const char rightsNotice[];
extern const char creditText[];

// Desktop title bar: 79 characters.
extern const char titleLine[];

// Drive prompts.
extern const char sourcePromptText[];
extern const char sourcePromptTitle[];
extern const char sourceFloppyText[];
extern const char targetPromptText[];
extern const char targetPromptTitle[];
extern const char targetFloppyText[];
extern const char cancelStatusText[];
extern const char sameDriveText[];
extern const char sameDriveTitle[];

// Outcome.
extern const char doneStatusText[];
extern const char cancelledText[];
extern const char successText[];
extern const char failedText[];

// Installation procedure: status texts, progress window, error boxes.
extern const char checkingStatusText[];
extern const char creatingStatusText[];
extern const char locatingStatusText[];
extern const char copyingStatusText[];
extern const char progressTitle[];
extern const char progressFormat[];
extern const char errorTitle[];
extern const char targetDriveError[];
extern const char targetRootError[];
extern const char priorInstallError[];
extern const char createDirError[];
extern const char sourceDriveError[];
extern const char sourceDirError[];
extern const char locateFilesError[];
extern const char fullPathError[];
extern const char copyError[];

// Names and paths of the installation.
extern const char rootDirName[];    // "\"
extern const char installDirName[]; // "KELD"
extern const char sourceDirName[];  // "\KELDINST"
extern const char allFilesPattern[];
extern const char targetDirPart[]; // "\KELD\"

#endif
