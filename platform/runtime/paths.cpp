// Path helpers over the DOS drive and directory calls: the absolute path
// of a name, and the split and join of a path into its four parts.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"

namespace {

const size_t WORK_BYTES = 160;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

struct PathBuilder {
    char text[WORK_BYTES];
    size_t len; // text[0..len) holds "X:\" and the components so far
};

// Appends the components of rel, folding "." and ".." and upper-casing;
// false when ".." would climb above the root or the result grows too long.
bool addComponents(PathBuilder *b, const char *rel) {
    const char *p = rel;
    while (*p) {
        while (isSeparator(*p))
            p++;
        if (!*p) break;
        const char *start = p;
        while (*p && !isSeparator(*p))
            p++;
        size_t n = size_t(p - start);
        if (n == 1 && start[0] == '.') continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            if (b->len <= 3) return false;
            while (b->len > 3 && b->text[b->len - 1] != '\\')
                b->len--;
            if (b->len > 3) b->len--; // the separator before the dropped component
            continue;
        }
        // The separator and the component, upper-cased, when both fit.
        size_t at = b->len;
        if (at > 3) n++;
        if (at + n >= WORK_BYTES) return false;
        char *to = b->text + at;
        if (at > 3) *to++ = '\\';
        for (; start < p; start++) {
            char c = *start;
            *to++ = c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
        }
        b->len = at + n;
    }
    return true;
}

// Copies at most max characters of src to dst (when dst is given), terminated.
void copyPart(char *dst, const char *src, size_t n, size_t max) {
    if (!dst) return;
    if (n > max) n = max;
    for (size_t i = 0; i < n; i++)
        dst[i] = src[i];
    dst[n] = 0;
}

void append(char *path, size_t *len, const char *text) {
    while (*text && *len < PATH_LIMIT - 1)
        path[(*len)++] = *text++;
}

} // namespace

char *fullPath(char *buf, const char *name, size_t limit) {
    if (!buf || !name || limit == 0) return 0;
    PathBuilder b;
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
    b.text[0] = char('A' + drive);
    b.text[1] = ':';
    b.text[2] = '\\';
    b.len = 3;
    if (!isSeparator(*p)) {
        char current[68];
        if (dosGetCurrentDir(uint8_t(drive + 1), current) != 0) return 0;
        current[64] = 0;
        if (!addComponents(&b, current)) return 0;
    }
    if (!addComponents(&b, p)) return 0;
    if (b.len + 1 > limit) return 0;
    for (size_t i = 0; i < b.len; i++)
        buf[i] = b.text[i];
    buf[b.len] = 0;
    return buf;
}

void splitPath(const char *path, char *drive, char *dir, char *name, char *ext) {
    const char *p = path ? path : "";
    if (p[0] && p[1] == ':') {
        copyPart(drive, p, 2, 2);
        p += 2;
    } else {
        copyPart(drive, p, 0, 2);
    }
    const char *rest = p;
    for (const char *q = p; *q; q++)
        if (isSeparator(*q)) rest = q + 1;
    copyPart(dir, p, size_t(rest - p), 65);
    size_t restLen = strLength(rest);
    const char *dot = 0;
    bool dotsOnly = true;
    for (const char *q = rest; *q; q++) {
        if (*q == '.')
            dot = q;
        else
            dotsOnly = false;
    }
    if (!dot || (dotsOnly && restLen <= 2)) { // "." and ".." are names
        copyPart(name, rest, restLen, 8);
        copyPart(ext, rest, 0, 4);
    } else {
        copyPart(name, rest, size_t(dot - rest), 8);
        copyPart(ext, dot, strLength(dot), 4);
    }
}

void makePath(char *path, const char *drive, const char *dir, const char *name, const char *ext) {
    if (!path) return;
    size_t len = 0;
    if (drive && drive[0]) {
        path[len++] = drive[0];
        path[len++] = ':';
    }
    if (dir && dir[0]) {
        append(path, &len, dir);
        if (!isSeparator(path[len - 1]) && len < PATH_LIMIT - 1) path[len++] = '\\';
    }
    if (name) append(path, &len, name);
    if (ext && ext[0]) {
        if (ext[0] != '.' && len < PATH_LIMIT - 1) path[len++] = '.';
        append(path, &len, ext);
    }
    path[len] = 0;
}
