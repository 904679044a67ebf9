// The installer's dialog colours: the main scheme (the critical-error box,
// the same-drive box, the error boxes of the installation and the outcome
// boxes), the drive prompts' scheme and the floppy refusal's.
#ifndef INSTALLER_SCHEMES_H
#define INSTALLER_SCHEMES_H

#include "dialog/color_scheme.h"

extern const ColorScheme mainScheme;
extern const ColorScheme promptScheme;
extern const ColorScheme floppyScheme;

#endif
