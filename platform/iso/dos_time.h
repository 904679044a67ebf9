// The DOS encoding of a date and time, the one the image reader gives its
// records and the DOS file service its host entries.
#ifndef PLATFORM_ISO_DOS_TIME_H
#define PLATFORM_ISO_DOS_TIME_H

#include <cstdint>

namespace vpc::iso {

// 1 January 1980, the first day DOS can show.
const uint16_t DOS_FIRST_DATE = (1 << 5) | 1;

// year in full (1980-2107), month 1-12, day 1-31. Before 1980 is its
// first moment, after 2107 its last (31 December 2107, 23:59:58); seconds
// are kept in steps of two.
void dosTime(int year, int month, int day, int hour, int minute, int second, uint16_t *time,
             uint16_t *date);

} // namespace vpc::iso

#endif
