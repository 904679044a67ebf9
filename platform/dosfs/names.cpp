// DOS names and paths: 8.3 names, the names host entries show, pattern
// matching, and the parse of a path against the current drive and
// directories.
#include <cstring>

#include "platform/api/dos.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/names.h"

namespace vpc::dosimpl {

namespace {

bool isNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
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

std::string canonicalName(const std::string &name, bool allowWildcards) {
    size_t len = name.size();
    if (len > 0 && name[len - 1] == '.' && name != "." && name != "..") len--; // "NAME." is NAME
    size_t dot = name.find('.');
    if (dot >= len) dot = std::string::npos;
    size_t baseLen = dot == std::string::npos ? len : dot;
    size_t extLen = dot == std::string::npos ? 0 : len - dot - 1;
    if (baseLen < 1 || baseLen > 8 || extLen > 3) return "";
    if (dot != std::string::npos && (extLen == 0 || name.find('.', dot + 1) < len)) return "";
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

std::string dosNameOfHost(const char *hostName) {
    std::string n = hostName;
    if (n.empty() || n.back() == '.') return "";
    return canonicalName(n, false);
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
    // begins; the last is kept as written.
    std::string part;
    auto fold = [&]() -> bool {
        if (part == ".") return true;
        if (part == "..") {
            if (out->dir.empty()) return false; // no way above the root
            out->dir.pop_back();
            return true;
        }
        std::string name = canonicalName(part, false);
        if (name.empty()) return false;
        out->dir.push_back(std::move(name));
        return true;
    };
    for (; *p; p++) {
        if (isSeparator(*p)) {
            if (!part.empty() && !fold()) return DOSERR_PATH_NOT_FOUND;
            part.clear();
            out->trailingSeparator = true;
        } else {
            part += upper(*p);
            out->trailingSeparator = false;
        }
    }
    if (!part.empty()) out->last = std::move(part);
    size_t length = out->dir.empty() ? 0 : out->dir.size() - 1; // the separators
    for (const std::string &c : out->dir)
        length += c.size();
    if (length > CURRENT_DIR_MAX) return DOSERR_PATH_NOT_FOUND;
    return 0;
}

} // namespace vpc::dosimpl
