// The C-runtime facilities the program relies on: the exit-time list,
// the heap, byte streams, formatting into a buffer, string and character
// helpers, and the path helpers (full path, split, join).
#ifndef PLATFORM_RUNTIME_H
#define PLATFORM_RUNTIME_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// Exit-time list: up to EXIT_LIST_SIZE functions, run last-registered first
// at every normal exit. Returns 0, or -1 when the list is full.
const int16_t EXIT_LIST_SIZE = 32;
typedef void (*ExitFunction)(void);
int16_t registerAtExit(ExitFunction fn);
// Runs the exit-time list, then ends the program with status & FFh.
[[noreturn]] void exitProgram(int16_t status);

// Puts the runtime back to its start state (empty exit list, no open
// streams); the machine calls it at power-on. The two parts on their own:
void runtimeReset(void);
void exitListReset(void);
void streamReset(void); // forgets every stream without closing its handle

// Heap. heapAlloc returns null when the heap is exhausted.
void *heapAlloc(size_t sizeBytes);
void heapFree(void *block);

// Byte-mode streams. Modes "rb" (read) and "wb" (create or empty, write);
// any other mode, or no free stream record, gives null.
struct Stream;
Stream *streamOpen(const char *path, const char *mode);
size_t streamRead(void *buf, size_t size, size_t count, Stream *stream);
size_t streamWrite(const void *buf, size_t size, size_t count, Stream *stream);
int16_t streamEof(Stream *stream);   // nonzero once a read delivered less than asked
int16_t streamError(Stream *stream); // nonzero once a read or write failed
// 0, or -1 when a write, the final flush or the close failed.
int16_t streamClose(Stream *stream);
int16_t removeFile(const char *path); // 0 or -1

// Formatting into a buffer of size bytes, printf conventions (%s %c %d %i
// %u %x %X %%, 'l' for long, flags '-' '0' '+' ' ' '#', width and precision,
// '*' for either). An unknown conversion is copied literally. The result is
// always terminated and cut to fit (at most 7FFFh characters); returns the
// number of characters stored.
int16_t formatText(char *buf, size_t size, const char *format, ...);
int16_t formatTextV(char *buf, size_t size, const char *format, va_list args);

// Strings and characters (ASCII).
// The compiler's builtin, so that a call goes straight to the string
// instruction of the DOS build (or the C library's strlen on the host).
inline size_t strLength(const char *s) {
    return __builtin_strlen(s);
}
char *strCopy(char *dst, const char *src);
int16_t strCompare(const char *a, const char *b);
char *strUpper(char *s); // a-z become A-Z in place
void memCopy(void *dst, const void *src, size_t n);
void memFill(void *dst, uint8_t value, size_t n);
int16_t isAlnumChar(int16_t c);
// The case rules, inline: the path helpers fold every name with them.
inline int16_t toLowerChar(int16_t c) {
    return c >= 'A' && c <= 'Z' ? int16_t(c + ('a' - 'A')) : c;
}
inline int16_t toUpperChar(int16_t c) {
    return c >= 'a' && c <= 'z' ? int16_t(c - ('a' - 'A')) : c;
}

// Paths. fullPath: the absolute path of name on the current drive and
// directory, with drive letter, into buf of limit bytes; null when it cannot
// be built or does not fit. splitPath: drive ("C:"), directory (with leading
// and trailing backslash), name and extension (with its dot); buffers of
// at least 3, 66, 9 and 5 bytes (longer parts are cut to fit; a part may be
// null). makePath joins the four parts, adding the colon, the backslash
// after the directory and the dot of the extension where missing, into at
// most PATH_LIMIT bytes, the terminator included.
const size_t PATH_LIMIT = 80;
char *fullPath(char *buf, const char *name, size_t limit);
void splitPath(const char *path, char *drive, char *dir, char *name, char *ext);
void makePath(char *path, const char *drive, const char *dir, const char *name, const char *ext);

#endif
