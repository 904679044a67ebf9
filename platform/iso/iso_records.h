// Directory records of an ISO 9660 primary volume decoded into entries
// (inside the image reader only). Every length and offset is checked
// against the bytes at hand.
#ifndef PLATFORM_ISO_ISO_RECORDS_H
#define PLATFORM_ISO_ISO_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/iso/iso_image.h"

namespace vpc::iso {

// The record at data (available bytes), which must describe a directory:
// the root record of a volume descriptor.
IsoError decodeRootRecord(const uint8_t *data, size_t available, IsoEntry *out);
// The records of a directory's data (size bytes, whole blocks of it
// present), without "." and "..". Damaged when a record does not fit.
IsoError decodeDirectory(const uint8_t *data, uint32_t size, std::vector<IsoEntry> *out);

} // namespace vpc::iso

#endif
