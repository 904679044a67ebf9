// The drive prompts: the letter of the CD-ROM drive (source) and of the
// hard disk (target), each asked in a one-letter prompt dialog that refuses
// the floppy drives A and B.
#ifndef INSTALLER_DRIVEPROMPT_H
#define INSTALLER_DRIVEPROMPT_H

#include <stdint.h>

// The installer's state: the drive strings, one letter and the terminator
// each, at the start "D" and "C". Each prompt edits its buffer in place, so
// it shows the letter last entered.
const int16_t DRIVE_STRING_SIZE = 2;
struct InstallerState {
    char sourceDrive[DRIVE_STRING_SIZE];
    char targetDrive[DRIVE_STRING_SIZE];
};
extern InstallerState installer;

// 1 when an entry was accepted (the buffer holds it, upper-cased; an empty
// entry or any character but A and B passes), 0 when the user pressed Esc
// (the buffer keeps its last value).
int16_t askSourceDrive(char *buffer);
int16_t askTargetDrive(char *buffer);

// Puts the installer's state back to its start record, "D" and "C".
// It lives here, beside that state, so that every program holding the
// strings also holds their reset.
void installerReset(void);

#endif
