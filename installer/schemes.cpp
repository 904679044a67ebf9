// The installer's dialog colours.
#include "installer/schemes.h"

// Read-only colour records, handed to the dialogs and critical-error hook by address.
const ColorScheme mainScheme = {0x30, 0x3F, 0x47, 0x4F};
const ColorScheme promptScheme = {0x1F, 0x7F, 0x0F, 0x00};
const ColorScheme floppyScheme = {0x30, 0x3F, 0x07, 0x0F};
