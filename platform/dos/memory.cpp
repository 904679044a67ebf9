// The block moves the compiler calls for structure copies and its
// builtins, and the length of a string that __builtin_strlen calls. Each
// is one string instruction, so that the compiler cannot turn it back into
// a call of itself.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memcpy(void *dst, const void *src, size_t n) {
    void *d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void *memmove(void *dst, const void *src, size_t n) {
    uint8_t *d = static_cast<uint8_t *>(dst);
    const uint8_t *s = static_cast<const uint8_t *>(src);
    if (d <= s || d >= s + n) {
        asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    } else if (n > 0) {
        // Overlapping with the destination above: backwards from the end.
        d += n - 1;
        s += n - 1;
        asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    }
    return dst;
}

size_t strlen(const char *s) {
    const char *p = s;
    size_t left = ~size_t(0);
    asm volatile("repne scasb" : "+D"(p), "+c"(left) : "a"(0) : "memory");
    return size_t(p - s - 1);
}

void *memset(void *dst, int value, size_t n) {
    void *d = dst;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return dst;
}
}
