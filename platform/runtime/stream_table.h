// The stream records shared by the stream functions and the runtime reset
// (inside the runtime only).
#ifndef PLATFORM_RUNTIME_STREAM_TABLE_H
#define PLATFORM_RUNTIME_STREAM_TABLE_H

#include <stdint.h>

// Buffer bytes per stream. DOS moves at most FFFFh bytes a call; the host
// build uses nearly all of that for speed, a DOS build would set it lower.
#ifndef KELD_STREAM_BUFFER
#define KELD_STREAM_BUFFER 0xFE00
#endif
#ifndef KELD_STREAM_COUNT
#define KELD_STREAM_COUNT 8
#endif
static_assert(KELD_STREAM_BUFFER > 0 && KELD_STREAM_BUFFER <= 0xFFFF,
              "a stream buffer must fit one DOS read or write");

struct Stream {
    uint8_t inUse;
    uint8_t writing; // opened "wb"
    uint8_t eof;     // a read delivered less than asked
    uint8_t error;   // a read, write or flush failed
    uint16_t handle;
    uint16_t pos; // next byte of buffer to deliver (reading)
    uint16_t len; // bytes held in buffer
    uint8_t buffer[KELD_STREAM_BUFFER];
};

extern Stream streamTable[KELD_STREAM_COUNT];

#endif
