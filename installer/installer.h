// The installer program: installerMain runs the whole installation from
// start to end (screen detection, hooks, terms screen, desktop, drive
// prompts, installation, outcome box) and returns the exit value.
//
// The installer's pieces each have their own header: terms.h (the terms
// screen), desktop.h, driveprompt.h (drive prompts), install.h (installation
// procedure), copy.h (file copy), schemes.h (dialog colours) and texts.h
// (texts and build settings).
#ifndef INSTALLER_INSTALLER_H
#define INSTALLER_INSTALLER_H

#include <stdint.h>

#include "installer/copy.h"
#include "installer/desktop.h"
#include "installer/driveprompt.h"
#include "installer/install.h"
#include "installer/schemes.h"
#include "installer/terms.h"
#include "installer/texts.h"

// 0 after a successful installation, -1 otherwise; the exit status is the
// low byte (0 or 255). The command line is not read.
int16_t installerMain(void);

#endif
