// How DOS file attributes are kept on the host. Read-only is the owner's
// write permission bit; hidden, system and archive are the extended
// attribute "user.dos.attrib", a number as text ("0x02", "6", ...), of
// which only those bits count. setHostAttributes is for tests and tools
// that prepare drive contents; the service reads them with the rest.
#ifndef PLATFORM_DOSFS_ATTRIBUTES_H
#define PLATFORM_DOSFS_ATTRIBUTES_H

#include <cstdint>
#include <string>

namespace vpc {

extern const char *const DOS_ATTRIBUTE_XATTR; // "user.dos.attrib"

// Gives the host file or directory the DOS attributes attrs (01h, 02h,
// 04h and 20h count), through a descriptor of what hostPath names: a
// symbolic link there is not followed but refused, and so is anything
// that is neither a regular file nor a directory. false with a reason
// then, or when the file system refuses; *unsupported is set when it has
// no extended attributes at all.
bool setHostAttributes(const std::string &hostPath, uint8_t attrs, std::string *error,
                       bool *unsupported = nullptr);

namespace dosimpl { // inside the service

// The attributes a host mode gives: directory, read-only.
uint8_t modeAttributes(uint32_t mode);
// The DOS attributes of the host entry name in dirFd, from its mode and
// the extended attribute.
uint8_t hostAttributes(int dirFd, const char *name, uint32_t mode);
// Stores the hidden, system and archive bits of attrs on an open file
// (nothing when none is set).
void setFileAttributes(int fd, uint8_t attrs);
void attributesReset(); // getxattrat is tried again

} // namespace dosimpl

} // namespace vpc

#endif
