// DIRLIST.COM: writes the directory named on its command line ("DIRLIST
// C:\KELD") and every file in it, hidden and system files too, to standard
// output as DOS has them, one line each:
//
//   AA DDDD TTTT SIZE NAME
//
// the attribute byte, the date and the time words of the directory entry
// in hex and the size in decimal; the directory's own line comes first,
// named ".". Exits with 0, or 1 when the name is no directory.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dos/calls.h"

namespace {

const uint16_t PATH_MAX_CHARS = 64;

// The command tail (its length at PSP:0080h, the text after it) without
// its blanks, into path; false when that leaves nothing or too much.
bool tailPath(char *path) {
    uint16_t psp = programSegment();
    uint8_t length = peekByte(psp, 0x80);
    uint16_t n = 0;
    for (uint16_t i = 0; i < length; i++) {
        char c = char(peekByte(psp, uint16_t(0x81 + i)));
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (n == PATH_MAX_CHARS) return false;
        path[n++] = c;
    }
    path[n] = 0;
    return n > 0;
}

uint16_t word(const uint8_t *bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

void writeEntry(const FindRecord &entry, const char *name) {
    char line[48];
    uint32_t size = uint32_t(entry.sizeBytes[0]) | uint32_t(entry.sizeBytes[1]) << 8 |
                    uint32_t(entry.sizeBytes[2]) << 16 | uint32_t(entry.sizeBytes[3]) << 24;
    int16_t n = formatText(line, sizeof line, "%02X %04X %04X %lu %s\r\n",
                           unsigned(entry.attributes), unsigned(word(entry.date)),
                           unsigned(word(entry.time)), static_cast<unsigned long>(size), name);
    uint16_t done = 0;
    dosWrite(1, line, uint16_t(n), &done);
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    const uint16_t files = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;
    char path[PATH_MAX_CHARS + 5];
    FindRecord entry;
    if (!tailPath(path) || dosFindFirst(path, files | ATTR_DIRECTORY, &entry) != 0 ||
        (entry.attributes & ATTR_DIRECTORY) == 0)
        dosExit(1);
    writeEntry(entry, ".");
    size_t end = strLength(path);
    strCopy(path + end, path[end - 1] == '\\' ? "*.*" : "\\*.*");
    for (int16_t found = dosFindFirst(path, files, &entry); found == 0; found = dosFindNext(&entry))
        writeEntry(entry, entry.name);
    dosExit(0);
}
