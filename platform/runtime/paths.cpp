// Path helpers over the DOS drive and directory calls: the absolute path
// of a name, and the split and join of a path into its four parts.
//
// The installer calls them for every file it copies, so each part of a
// path is scanned once, with the cheapest test that finds its end, and
// then copied as one block of a length known.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"

namespace {

const size_t WORK_BYTES = 160;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Digits, upper-case letters and the few signs between them: characters
// that end no part of a path and keep their case. Most characters of a
// path are plain, so the scans test this first, in one comparison.
bool isPlain(char c) {
    return uint8_t(c - '0') <= uint8_t('[' - '0');
}

void upperCase(char *s, size_t n) {
    for (size_t i = 0; i < n; i++)
        s[i] = char(toUpperChar(uint8_t(s[i])));
}

// Appends the components of p to text[0..len), which holds "X:\" and the
// components so far, folding "." and ".." and upper-casing; the new
// length, or 0 when ".." would climb above the root or the result grows
// too long for WORK_BYTES.
size_t addComponents(char *text, size_t len, const char *p) {
    for (;; p++) {
        if (*p == 0) return len;
        if (isSeparator(*p)) continue;
        // The component's end, past its first character, and whether it
        // may hold lower-case letters: they lie above '\', where nothing
        // else of an ordinary name does.
        const char *start = p;
        bool lower = uint8_t(*p) > '\\';
        for (;;) {
            do
                p++;
            while (isPlain(*p));
            if (*p == 0 || isSeparator(*p)) break;
            if (uint8_t(*p) > '\\') lower = true;
        }
        size_t n = size_t(p - start);
        if (start[0] == '.' && n == 2 && start[1] == '.') {
            if (len <= 3) return 0;
            while (len > 3 && text[len - 1] != '\\')
                len--;
            if (len > 3) len--; // the separator before the dropped component
        } else if (start[0] != '.' || n != 1) {
            // The separator and the component, upper-cased, when both fit.
            if (len + (len > 3 ? n + 1 : n) >= WORK_BYTES) return 0;
            if (len > 3) text[len++] = '\\';
            __builtin_memcpy(text + len, start, n);
            if (lower) upperCase(text + len, n);
            len += n;
        }
        if (*p == 0) return len;
    }
}

// Copies src[0..n), cut to max characters, to dst (when dst is given),
// terminated. Inline, as the next one: each is a few instructions, fewer
// than a call's.
[[gnu::always_inline]] inline void copyPart(char *dst, const char *src, size_t n, size_t max) {
    if (!dst) return;
    if (n > max) n = max;
    __builtin_memcpy(dst, src, n);
    dst[n] = 0;
}

// Appends what fits of text before full; the end of what was appended.
[[gnu::always_inline]] inline char *append(char *to, const char *full, const char *text) {
    size_t n = __builtin_strlen(text);
    if (n > size_t(full - to)) n = size_t(full - to);
    __builtin_memcpy(to, text, n);
    return to + n;
}

} // namespace

char *fullPath(char *buf, const char *name, size_t limit) {
    if (!buf || !name || limit == 0) return 0;
    const char *p = name;
    uint8_t drive;
    if (p[0] && p[1] == ':') {
        int16_t letter = toUpperChar(static_cast<unsigned char>(p[0]));
        if (letter < 'A' || letter > 'Z') return 0;
        drive = uint8_t(letter - 'A');
        p += 2;
    } else {
        drive = dosGetDrive();
    }
    char text[WORK_BYTES];
    text[0] = char('A' + drive);
    text[1] = ':';
    text[2] = '\\';
    size_t len = 3;
    if (!isSeparator(*p)) {
        char current[68];
        if (dosGetCurrentDir(uint8_t(drive + 1), current) != 0) return 0;
        current[64] = 0;
        len = addComponents(text, len, current);
        if (len == 0) return 0;
    }
    len = addComponents(text, len, p);
    if (len == 0 || len + 1 > limit) return 0;
    text[len] = 0;
    __builtin_memcpy(buf, text, len + 1);
    return buf;
}

void splitPath(const char *path, char *drive, char *dir, char *name, char *ext) {
    const char *p = path ? path : "";
    const char *dirStart = p[0] && p[1] == ':' ? p + 2 : p;
    const char *end = dirStart + __builtin_strlen(dirStart);
    // Back from the end to the last separator: the name and extension,
    // and the last dot among them (none: the extension is empty).
    const char *rest = end;
    const char *dot = end;
    for (;;) {
        while (rest > dirStart && isPlain(rest[-1]))
            rest--;
        if (rest == dirStart || isSeparator(rest[-1])) break;
        if (rest[-1] == '.' && dot == end) dot = rest - 1;
        rest--;
    }
    if (end - rest <= 2 && rest[0] == '.' && end[-1] == '.') dot = end; // "." and ".." are names
    copyPart(drive, p, size_t(dirStart - p), 2);
    copyPart(dir, dirStart, size_t(rest - dirStart), 65);
    copyPart(name, rest, size_t(dot - rest), 8);
    copyPart(ext, dot, size_t(end - dot), 4);
}

void makePath(char *path, const char *drive, const char *dir, const char *name, const char *ext) {
    if (!path) return;
    const char *full = path + PATH_LIMIT - 1; // the terminator's place when full
    char *to = path;
    if (drive && drive[0]) {
        *to++ = drive[0];
        *to++ = ':';
    }
    if (dir && dir[0]) {
        to = append(to, full, dir);
        if (!isSeparator(to[-1]) && to < full) *to++ = '\\';
    }
    if (name) to = append(to, full, name);
    if (ext && ext[0]) {
        if (ext[0] != '.' && to < full) *to++ = '.';
        to = append(to, full, ext);
    }
    *to = 0;
}
