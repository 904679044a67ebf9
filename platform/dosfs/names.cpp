// DOS names and paths: 8.3 names, the names host entries show, pattern
// matching, and the parse of a path against the current drive and
// directories.
#include <cstring>

#include "platform/dos.h"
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
    std::string s = name;
    if (!s.empty() && s.back() == '.' && s != "." && s != "..") s.pop_back(); // "NAME." is NAME
    size_t dot = s.find('.');
    size_t baseLen = dot == std::string::npos ? s.size() : dot;
    size_t extLen = dot == std::string::npos ? 0 : s.size() - dot - 1;
    if (baseLen < 1 || baseLen > 8 || extLen > 3) return "";
    if (dot != std::string::npos && (extLen == 0 || s.find('.', dot + 1) != std::string::npos))
        return "";
    std::string out;
    for (char c : s) {
        if (c == '.' || isNameChar(c) || (allowWildcards && (c == '*' || c == '?')))
            out += upper(c);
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
    if (!path || !*path || std::strlen(path) > PATH_INPUT_MAX) return DOSERR_PATH_NOT_FOUND;
    const char *p = path;
    int drive = currentDrive;
    if (p[1] == ':') {
        char letter = upper(p[0]);
        if (letter < 'A' || letter > 'Z') return DOSERR_PATH_NOT_FOUND;
        drive = letter - 'A';
        p += 2;
    }
    if (drive < 0 || drive >= DRIVE_COUNT || !drives[drive].mapped) return DOSERR_PATH_NOT_FOUND;
    out->drive = drive;
    out->dir.clear();
    out->last.clear();
    out->trailingSeparator = false;
    if (isSeparator(*p)) {
        while (isSeparator(*p))
            p++;
    } else {
        out->dir = drives[drive].cwd;
    }
    // Every component but the last is folded into dir now.
    std::vector<std::string> parts;
    std::string part;
    for (; *p; p++) {
        if (isSeparator(*p)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            out->trailingSeparator = true;
        } else {
            part += upper(*p);
            out->trailingSeparator = false;
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (!out->trailingSeparator && !parts.empty()) {
        out->last = parts.back();
        parts.pop_back();
    }
    for (const std::string &c : parts) {
        if (c == ".") continue;
        if (c == "..") {
            if (out->dir.empty()) return DOSERR_PATH_NOT_FOUND; // no way above the root
            out->dir.pop_back();
            continue;
        }
        std::string name = canonicalName(c, false);
        if (name.empty()) return DOSERR_PATH_NOT_FOUND;
        out->dir.push_back(name);
    }
    if (joinNames(out->dir, out->dir.size()).size() > CURRENT_DIR_MAX) return DOSERR_PATH_NOT_FOUND;
    return 0;
}

} // namespace vpc::dosimpl
