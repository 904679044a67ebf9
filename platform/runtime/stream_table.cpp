// The fixed table of stream records and its reset.
#include "platform/runtime/stream_table.h"
#include "platform/api/runtime.h"

Stream streamTable[KELD_STREAM_COUNT];

void streamReset(void) {
    // Only forgets the records: the DOS service closes its own handles
    // when the machine is reset.
    for (int16_t i = 0; i < KELD_STREAM_COUNT; i++) {
        streamTable[i].inUse = 0;
        streamTable[i].writing = 0;
        streamTable[i].shortRead = 0;
        streamTable[i].error = 0;
        streamTable[i].dosAtEnd = 0;
        streamTable[i].firstDone = 0;
        streamTable[i].handle = 0;
        streamTable[i].size = 0;
        streamTable[i].pos = 0;
        streamTable[i].len = 0;
        streamTable[i].at = 0;
    }
}
