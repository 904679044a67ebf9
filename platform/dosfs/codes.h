// The codes of the DOS file service by name (inside the service): the DOS
// error codes a call returns (those the program knows, from the platform
// interface, and the service's own) and the critical-error codes that
// interrupt 24h receives in DI.
#ifndef PLATFORM_DOSFS_CODES_H
#define PLATFORM_DOSFS_CODES_H

#include <cstdint>

#include "platform/api/dos.h"

namespace vpc::dosimpl {

const int16_t DOSERR_INVALID_ACCESS = 0x0C;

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
const uint8_t CRIT_INVALID_DISK_CHANGE = 0x0F; // past the table of the thirteen

} // namespace vpc::dosimpl

#endif
