// installFiles, step by step; every failure ends it with its box.
#include "installer/install.h"

#include "dialog/msgbox.h"
#include "installer/copy.h"
#include "installer/schemes.h"
#include "installer/texts.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "screen/screen.h"
#include "window/window.h"

namespace {

const uint16_t FIND_NORMAL_FILES = 0;
const uint16_t FIND_WITH_DIRECTORIES = ATTR_DIRECTORY;

// Drive number from 1 = A of a drive letter; out of range for anything that
// is no upper-case letter, so that the selection fails.
int16_t driveNumber(const char *drive) {
    return int16_t(static_cast<unsigned char>(drive[0]) - 0x40);
}

// Where the procedure started, put back on every way out. A directory that
// could not be read at entry is left as it is then: going to the root
// instead would move a drive the procedure may never have touched.
struct StartPlace {
    int16_t drive;              // 1 = A
    char dir[PATH_BUFFER_SIZE]; // "C:\GAMES", or empty when it was not read
};

void rememberStart(StartPlace *start) {
    start->drive = int16_t(dosGetDrive() + 1);
    start->dir[0] = char('A' + start->drive - 1);
    start->dir[1] = ':';
    start->dir[2] = '\\';
    start->dir[3] = 0;
    if (dosGetCurrentDir(0, start->dir + 3) != 0) start->dir[0] = 0;
}

void restoreStart(const StartPlace *start) {
    selectDrive(start->drive);
    if (start->dir[0] != 0) dosChangeDir(start->dir);
}

int16_t fail(const char *text, const StartPlace *start) {
    messageBox(text, errorTitle, BUTTONS_OK, &mainScheme);
    restoreStart(start);
    return 0;
}

} // namespace

void makeTargetPath(char *targetPath, const char *sourcePath, char targetLetter) {
    char drive[3];
    char dir[66];
    char name[9];
    char ext[5];
    strCopy(targetPath, sourcePath);
    targetPath[0] = targetLetter;
    splitPath(targetPath, drive, dir, name, ext);
    makePath(targetPath, drive, targetDirPart, name, ext);
}

int16_t selectDrive(int16_t drive) {
    if (drive < 1 || drive > 26) return 1;
    dosSetDrive(uint8_t(drive - 1));
    return dosGetDrive() == drive - 1 ? 0 : 1;
}

int16_t installFiles(const char *target, const char *source) {
    StartPlace start;
    FindRecord probe;
    FindRecord entry;
    char sourcePath[PATH_BUFFER_SIZE];
    char targetPath[PATH_BUFFER_SIZE];

    rememberStart(&start);

    if (selectDrive(driveNumber(target)) != 0) return fail(targetDriveError, &start);
    if (dosChangeDir(rootDirName) != 0) return fail(targetRootError, &start);

    statusText(checkingStatusText);
    if (dosFindFirst(installDirName, FIND_WITH_DIRECTORIES, &probe) == 0)
        return fail(priorInstallError, &start);

    statusText(creatingStatusText);
    if (dosMakeDir(installDirName) != 0) return fail(createDirError, &start);

    if (selectDrive(driveNumber(source)) != 0) return fail(sourceDriveError, &start);
    if (dosChangeDir(sourceDirName) != 0) return fail(sourceDirError, &start);

    statusText(locatingStatusText);
    if (dosFindFirst(allFilesPattern, FIND_NORMAL_FILES, &entry) != 0)
        return fail(locateFilesError, &start);

    wopen(PROGRESS_ROW, PROGRESS_COL, PROGRESS_HEIGHT, PROGRESS_WIDTH, PROGRESS_ATTR, WIN_SHADOW);
    wsetattr(PROGRESS_ATTR);
    wtitle(progressTitle);
    statusText(copyingStatusText);

    for (;;) {
        if (fullPath(sourcePath, entry.name, PATH_BUFFER_SIZE) == nullptr)
            return fail(fullPathError, &start);
        makeTargetPath(targetPath, sourcePath, target[0]);

        wclear();
        wgotoxy(PROGRESS_TEXT_ROW, PROGRESS_TEXT_COL);
        wprintf(wputs, progressFormat, sourcePath);

        if (copyFile(targetPath, sourcePath) == COPY_FAILED) return fail(copyError, &start);

        int16_t next = dosFindNext(&entry);
        if (next == DOSERR_NO_MORE_FILES) break;
        // Any other failure (a disk error the user aborted) leaves the
        // listing unfinished: the installation would be incomplete.
        if (next != 0) return fail(locateFilesError, &start);
    }

    restoreStart(&start);
    wclose();
    return 1;
}
