// How DOS file attributes are kept on the host, for tests and tools that
// prepare drive contents. Read-only is the owner's write permission bit;
// hidden, system and archive are the extended attribute "user.dos.attrib",
// a number as text ("0x02", "6", ...), of which only those bits count.
#ifndef PLATFORM_HOST_DOS_ATTRIBUTES_H
#define PLATFORM_HOST_DOS_ATTRIBUTES_H

#include <cstdint>
#include <string>

namespace vpc {

extern const char *const DOS_ATTRIBUTE_XATTR; // "user.dos.attrib"

// Gives the host file or directory the DOS attributes attrs (01h, 02h,
// 04h and 20h count). false with a reason when the file system refuses;
// *unsupported is then set when it has no extended attributes at all.
bool setHostAttributes(const std::string &hostPath, uint8_t attrs, std::string *error,
                       bool *unsupported = nullptr);

} // namespace vpc

#endif
