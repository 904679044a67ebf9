// The installation procedure: create \KELD in the root of the target drive
// and copy every normal file of \KELDINST on the source drive into it,
// naming each file in a progress window.
#ifndef INSTALLER_INSTALL_H
#define INSTALLER_INSTALL_H

#include <stdint.h>

// Progress window: row 11, column 11, 5 rows by 60 columns, from the heap.
const int16_t PROGRESS_ROW = 11;
const int16_t PROGRESS_COL = 11;
const int16_t PROGRESS_HEIGHT = 5;
const int16_t PROGRESS_WIDTH = 60;
const int16_t PROGRESS_ATTR = 0x1F;
// Where the file's line starts in the window's text area (from 1).
const int16_t PROGRESS_TEXT_ROW = 2;
const int16_t PROGRESS_TEXT_COL = 3;

// Size of the path buffers and of the directory saved at entry.
const int16_t PATH_BUFFER_SIZE = 80;

// Only the first character, the drive letter, of target and source is used.
// 1 when every file was copied; 0 after a failure, which has been reported
// in an "Error" box. Either way the drive and directory that were current
// at entry are current again. Nothing is undone after a failure: a created
// \KELD and the copies made stay. The progress window stays on the screen
// when the failure came after it was opened.
int16_t installFiles(const char *target, const char *source);

// The target path of a source path: the target's drive letter, \KELD\ as
// the directory, the source's name and extension.
void makeTargetPath(char *targetPath, const char *sourcePath, char targetLetter);

// Selects the drive numbered from 1 = A; 0 when it is current afterwards,
// else nonzero (numbers outside 1-26 always fail).
int16_t selectDrive(int16_t drive);

#endif
