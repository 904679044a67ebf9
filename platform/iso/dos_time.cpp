// The DOS encoding of a date and time.
#include "platform/iso/dos_time.h"

namespace vpc::iso {

void dosTime(int year, int month, int day, int hour, int minute, int second, uint16_t *time,
             uint16_t *date) {
    // recordedTime passes 1900 for an invalid time, so its out-of-range fields end here and never
    // reach the shifts below.
    if (year < 1980) {
        *time = 0;
        *date = DOS_FIRST_DATE;
        return;
    }
    // The year has seven bits, from bit 9 up: 2107 - 1980 = 127 is the last that fits.
    if (year > 2107) {
        *time = uint16_t(23 << 11 | 59 << 5 | 29);
        *date = uint16_t(127 << 9 | 12 << 5 | 31);
        return;
    }
    *time = uint16_t(hour << 11 | minute << 5 | second / 2);
    *date = uint16_t((year - 1980) << 9 | month << 5 | day);
}

} // namespace vpc::iso
