// String, memory and ASCII character helpers. The copy of a string is the
// compiler's builtins (strLength is one, in the header): in the DOS build
// each is one string instruction (memory.cpp there), several times fewer
// steps than a loop of the language's own.
#include "platform/api/runtime.h"

char *strCopy(char *dst, const char *src) {
    __builtin_memcpy(dst, src, __builtin_strlen(src) + 1);
    return dst;
}

int16_t strCompare(const char *a, const char *b) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    while (*p && *p == *q) {
        p++;
        q++;
    }
    if (*p == *q) return 0;
    return *p < *q ? -1 : 1;
}

char *strUpper(char *s) {
    for (char *p = s; *p; p++)
        *p = char(toUpperChar(static_cast<unsigned char>(*p)));
    return s;
}

void memCopy(void *dst, const void *src, size_t n) {
    // Overlapping areas are copied as if through a temporary. The
    // compiler's block move (memmove, which GCC requires of every target,
    // freestanding ones included) is many times faster than a byte loop on
    // the file copy's chunks.
    if (dst == src || n == 0) return;
    __builtin_memmove(dst, src, n);
}

void memFill(void *dst, uint8_t value, size_t n) {
    unsigned char *d = static_cast<unsigned char *>(dst);
    for (size_t i = 0; i < n; i++)
        d[i] = value;
}

int16_t isAlnumChar(int16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
