// Key names to BIOS key words.
#include "frontend/unattended/key_names.h"

#include <strings.h>

#include "platform/host/vpc.h"

namespace frontend {

namespace {

// Splits a comma-separated list and turns each item into a KeyEvent, trying a single letter or
// digit first, then the table of names, then Ctrl-Break and the function keys. The first item that
// fails ends the parse with a message, and the keys before it stay in the output vector, so a
// caller must go by the result and not by the vector.
struct NamedKey {
    const char *name;
    uint16_t word;
};

const NamedKey namedKeys[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B}, {"Tab", 0x0F09},  {"Space", 0x3920}, {"Backspace", 0x0E08},
    {"Del", 0x5300},   {"Ins", 0x5200}, {"Home", 0x4700}, {"End", 0x4F00},   {"Left", 0x4B00},
    {"Right", 0x4D00}, {"Up", 0x4800},  {"Down", 0x5000},
};

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Writes *key only when it returns true.
bool parseOne(const std::string &name, KeyEvent *key) {
    if (name.size() == 1 && isAlnum(name[0])) {
        *key = {vpc::keyWordForChar(name[0]), false};
        return true;
    }
    for (const NamedKey &k : namedKeys)
        if (strcasecmp(name.c_str(), k.name) == 0) {
            *key = {k.word, false};
            return true;
        }
    if (strcasecmp(name.c_str(), "Ctrl-Break") == 0) {
        *key = {0, true};
        return true;
    }
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (size_t i = 1; i < name.size(); i++) {
            if (name[i] < '0' || name[i] > '9') return false;
            n = n * 10 + (name[i] - '0');
        }
        // A leading zero is refused, so F01 is unknown although its number would pass. F10 gives
        // 0x3B + 9 = 0x44, the word 0x4400.
        if (name[1] == '0' || n < 1 || n > 10) return false;
        *key = {uint16_t((0x3B + n - 1) << 8), false};
        return true;
    }
    return false;
}

} // namespace

bool parseKeyNames(const std::string &list, std::vector<KeyEvent> *keys, std::string *error) {
    keys->clear();
    // Without this, the loop would take the empty list for one empty name and refuse it.
    if (list.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? comma : comma - start);
        KeyEvent key{};
        if (name.empty()) {
            *error = "--keys: an empty key name in '" + list + "'";
            return false;
        }
        if (!parseOne(name, &key)) {
            *error = "--keys: unknown key '" + name + "' (" + keyNamesHelp() + ")";
            return false;
        }
        keys->push_back(key);
        if (comma == std::string::npos) return true;
        // After a trailing comma start equals the list's length; substr then gives an empty name,
        // which is refused.
        start = comma + 1;
    }
}

const char *keyNamesHelp() {
    return "a letter or digit, Enter, Esc, Tab, Space, Backspace, Del, Ins, Home, End, "
           "Left, Right, Up, Down, F1-F10, Ctrl-Break";
}

} // namespace frontend
