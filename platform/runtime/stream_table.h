// The stream records shared by the stream functions and the runtime reset
// (inside the runtime only).
#ifndef PLATFORM_RUNTIME_STREAM_TABLE_H
#define PLATFORM_RUNTIME_STREAM_TABLE_H

#include <stdint.h>

// The bytes of each stream's buffer where the buffers are a fixed table
// (the virtual PC's build). Each buffer is filled or drained by one long
// transfer, because the host's kernel copies large aligned blocks much
// faster than 64 KiB pieces. The DOS build sizes its buffers from the
// memory it has instead.
#ifndef KELD_STREAM_BUFFER
#define KELD_STREAM_BUFFER 0xFE00
#endif
static_assert(KELD_STREAM_BUFFER > 0 && KELD_STREAM_BUFFER <= 0x10000000,
              "a stream buffer holds at most 256 MiB");
// Stream records: how many streams can be open at once. The program never
// has more than two open (a file's source and its copy).
#ifndef KELD_STREAM_COUNT
#define KELD_STREAM_COUNT 8
#endif

struct Stream {
    uint8_t inUse;
    uint8_t writing;   // opened "wb"
    uint8_t shortRead; // a read delivered less than asked (what streamEof reports)
    uint8_t error;     // a read, write or flush failed
    uint8_t dosAtEnd;  // a DOS read gave fewer bytes than asked: the file's end is reached
    uint8_t firstDone; // a transfer has been asked for: later ones are not the first
    uint16_t handle;
    uint32_t size; // bytes of the record's buffer (platform/api/transfer.h)
    uint32_t pos;  // next byte of buffer to deliver (reading)
    uint32_t len;  // bytes held in buffer
    uint32_t at;   // the file's position as DOS has it, modulo 2^32
};

extern Stream streamTable[KELD_STREAM_COUNT];

#endif
