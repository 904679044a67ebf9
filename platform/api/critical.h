// The critical-error codes: what a DOS call that fails on a disk or a
// device passes to interrupt 24h in the low byte of DI. The file service
// raises them and the program's critical-error handler describes them;
// 00h-0Ch are the thirteen of DOS from its first versions, 0Fh came later.
#ifndef PLATFORM_CRITICAL_H
#define PLATFORM_CRITICAL_H

#include <stdint.h>

const uint8_t CRIT_WRITE_PROTECTED = 0x00;
const uint8_t CRIT_UNKNOWN_UNIT = 0x01;
const uint8_t CRIT_NOT_READY = 0x02;
const uint8_t CRIT_UNKNOWN_COMMAND = 0x03;
const uint8_t CRIT_DATA_ERROR = 0x04; // a bad CRC
const uint8_t CRIT_BAD_LENGTH = 0x05; // of a request structure
const uint8_t CRIT_SEEK_ERROR = 0x06;
const uint8_t CRIT_NOT_DOS_DISK = 0x07; // unknown media type
const uint8_t CRIT_SECTOR_NOT_FOUND = 0x08;
const uint8_t CRIT_OUT_OF_PAPER = 0x09;
const uint8_t CRIT_WRITE_FAULT = 0x0A;
const uint8_t CRIT_READ_FAULT = 0x0B;
const uint8_t CRIT_GENERAL_FAILURE = 0x0C;
// The disc in the drive is not the one a call's open file is on.
const uint8_t CRIT_INVALID_DISK_CHANGE = 0x0F;

#endif
