// The terms screen: a fixed 80x25 image of character cells, copied to the
// screen in one block, that the user must accept with Y before anything
// else happens.
#ifndef INSTALLER_TERMS_H
#define INSTALLER_TERMS_H

#include <stdint.h>

const int16_t TERMS_ROWS = 25;
const int16_t TERMS_COLS = 80;
const int16_t TERMS_IMAGE_BYTES = TERMS_ROWS * TERMS_COLS * 2;

// 25 rows of 80 cells, row after row from the top, each cell the character
// (code page 437) followed by its attribute. Built when the program is
// compiled; read-only.
extern const uint8_t (&termsImage)[TERMS_IMAGE_BYTES];

// Clears the screen, hides the cursor, discards keys typed ahead, shows the
// image and waits for one key; clears the screen again. 0 when the key was
// exactly Y (1559h) or y (1579h), else 1.
int16_t showTerms(void);

#endif
