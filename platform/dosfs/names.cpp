// DOS names and paths: 8.3 names, the names host entries show, pattern
// matching, and the parse of a path against the current drive and
// directories.
#include <cstring>

#include "platform/api/dos.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/names.h"

namespace vpc::dosimpl {

namespace {

// The characters of a DOS name besides the dot and the wildcards: letters,
// digits and the punctuation DOS allows. A table, as every name the
// program passes and every host name a directory shows is checked by it.
struct NameChars {
    bool allowed[256] = {};
    constexpr NameChars() {
        for (int c = 'A'; c <= 'Z'; c++)
            allowed[c] = allowed[c - 'A' + 'a'] = true;
        for (int c = '0'; c <= '9'; c++)
            allowed[c] = true;
        for (const char *p = "!#$%&'()-@^_`{}~"; *p; p++)
            allowed[uint8_t(*p)] = true;
    }
};
constexpr NameChars NAME_CHARS;

bool isNameChar(char c) {
    return NAME_CHARS.allowed[uint8_t(c)];
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The 11 characters of the 8+3 form, wildcards expanded: '*' fills the
// rest of its field with '?'.
void toFields(const std::string &name, char out[11]) {
    std::memset(out, ' ', 11);
    if (name == "." || name == "..") {
        std::memcpy(out, name.data(), name.size());
        return;
    }
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto fill = [](const std::string &part, char *field, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; i++) {
            if (part[i] == '*') {
                std::memset(field + i, '?', width - i);
                return;
            }
            field[i] = part[i];
        }
    };
    fill(base, out, 8);
    fill(ext, out + 8, 3);
}

} // namespace

namespace {

// canonicalName of the size characters at name.
std::string canonicalOf(const char *name, size_t size, bool allowWildcards) {
    bool dots = (size == 1 && name[0] == '.') || (size == 2 && name[0] == '.' && name[1] == '.');
    size_t len = size;
    if (len > 0 && name[len - 1] == '.' && !dots) len--; // "NAME." is NAME
    const char *dotAt = static_cast<const char *>(std::memchr(name, '.', len));
    size_t baseLen = dotAt ? size_t(dotAt - name) : len;
    size_t extLen = dotAt ? len - baseLen - 1 : 0;
    if (baseLen < 1 || baseLen > 8 || extLen > 3) return "";
    if (dotAt && (extLen == 0 || std::memchr(dotAt + 1, '.', extLen) != nullptr)) return "";
    std::string out(len, ' ');
    for (size_t i = 0; i < len; i++) {
        char c = name[i];
        if (c == '.' || isNameChar(c) || (allowWildcards && (c == '*' || c == '?')))
            out[i] = upper(c);
        else
            return "";
    }
    return out;
}

} // namespace

std::string canonicalName(const std::string &name, bool allowWildcards) {
    return canonicalOf(name.data(), name.size(), allowWildcards);
}

std::string dosNameOfHost(const char *hostName) {
    size_t size = std::strlen(hostName);
    if (size == 0 || hostName[size - 1] == '.') return "";
    return canonicalOf(hostName, size, false);
}

bool matchPattern(const std::string &pattern, const std::string &name) {
    char p[11], n[11];
    toFields(pattern, p);
    toFields(name, n);
    for (int i = 0; i < 11; i++)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

std::string joinNames(const std::vector<std::string> &names, size_t count) {
    std::string s;
    for (size_t i = 0; i < count && i < names.size(); i++) {
        if (i) s += '\\';
        s += names[i];
    }
    return s;
}

int16_t parsePath(const char *path, DosPath *out) {
    // A path is read as far as its longest form and no further: one with
    // no terminator by then is refused, not followed through memory.
    if (!path || !*path || strnlen(path, PATH_INPUT_MAX + 1) > PATH_INPUT_MAX)
        return DOSERR_PATH_NOT_FOUND;
    const char *p = path;
    int drive = driveTable.current;
    if (p[1] == ':') {
        char letter = upper(p[0]);
        if (letter < 'A' || letter > 'Z') return DOSERR_PATH_NOT_FOUND;
        drive = letter - 'A';
        p += 2;
    }
    if (drive < 0 || drive >= DRIVE_COUNT || !driveTable.drives[drive].mapped)
        return DOSERR_PATH_NOT_FOUND;
    out->drive = drive;
    out->dir.clear();
    out->last.clear();
    out->trailingSeparator = false;
    if (isSeparator(*p)) {
        while (isSeparator(*p))
            p++;
    } else {
        out->dir = driveTable.drives[drive].cwd;
    }
    // Every component but the last is folded into dir as the next one
    // begins; the last is kept as written, in upper case.
    for (;;) {
        const char *part = p;
        while (*p && !isSeparator(*p))
            p++;
        size_t size = size_t(p - part);
        if (*p == 0) {
            if (size > 0) {
                out->last.assign(part, size);
                for (char &c : out->last)
                    c = upper(c);
                out->trailingSeparator = false;
            }
            break;
        }
        out->trailingSeparator = true;
        while (isSeparator(*p))
            p++;
        if (size == 0) continue;
        if (size == 1 && part[0] == '.') continue;
        if (size == 2 && part[0] == '.' && part[1] == '.') {
            if (out->dir.empty()) return DOSERR_PATH_NOT_FOUND; // no way above the root
            out->dir.pop_back();
            continue;
        }
        std::string name = canonicalOf(part, size, false);
        if (name.empty()) return DOSERR_PATH_NOT_FOUND;
        out->dir.push_back(std::move(name));
    }
    size_t length = out->dir.empty() ? 0 : out->dir.size() - 1; // the separators
    for (const std::string &c : out->dir)
        length += c.size();
    if (length > CURRENT_DIR_MAX) return DOSERR_PATH_NOT_FOUND;
    return 0;
}

} // namespace vpc::dosimpl
