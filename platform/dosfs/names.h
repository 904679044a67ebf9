// DOS names and paths (inside the service): 8.3 names, the DOS name a
// host entry shows, pattern matching, and the parse of a path against the
// current drive and directories.
#ifndef PLATFORM_DOSFS_NAMES_H
#define PLATFORM_DOSFS_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vpc::dosimpl {

const size_t CURRENT_DIR_MAX = 63; // characters; 64 bytes with the terminator
const size_t PATH_INPUT_MAX = 127; // characters of a path a call accepts

// A DOS name as the program writes it: 1-8 characters, optionally a dot
// and 1-3 more; wildcards '*' and '?' only when allowed. Returns the
// canonical upper-case form, or "" when the name is not valid.
std::string canonicalName(const std::string &name, bool allowWildcards);
// The DOS name of a host entry, "" when the host name is not a valid 8.3
// name (such entries stay invisible).
std::string dosNameOfHost(const char *hostName);
// Matches name (an entry name, "." and ".." included) against pattern
// the way DOS does, field by field of the 8+3 form.
bool matchPattern(const std::string &pattern, const std::string &name);

struct DosPath {
    int drive = 0;
    std::vector<std::string> dir; // folded directory components
    std::string last;             // the final component as written, upper case
    bool trailingSeparator = false;
};
// Parses path against the current drive and directories: drive letter,
// absolute or relative, "." and "..". 0, or DOSERR_PATH_NOT_FOUND for an
// unusable path (bad drive, bad component, ".." above the root, too long).
int16_t parsePath(const char *path, DosPath *out);
std::string joinNames(const std::vector<std::string> &names, size_t count);

} // namespace vpc::dosimpl

#endif
