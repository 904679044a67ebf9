// The key names of --keys: each name and the key it stands for, and the
// lists that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/unattended/key_names.h"

namespace {

using frontend::KeyEvent;

// Checks frontend::parseKeyNames against two tables, one of lists it must turn into keys and one
// of lists it must refuse with a message. The expected words hold the scan code in the high byte
// and the character in the low one, so 0x1579 is scan code 0x15 with 'y' (0x79), and a key without
// a character, such as F1, ends in 00. Ctrl-Break has no word and is told by its flag alone.
const KeyEvent BREAK = {0, true};
KeyEvent word(uint16_t w) {
    return {w, false};
}

// The case of a single letter counts: E gives 0x45 in the low byte, not the 0x65 of e.
TEST(KeyNames, ListsAndTheirKeys) {
    const struct {
        std::string list;
        std::vector<KeyEvent> keys;
    } cases[] = {
        {"", {}},
        {"y", {word(0x1579)}},
        {"E", {word(0x1245)}},
        {"0,9", {word(0x0B30), word(0x0A39)}},
        {"y,Enter,Enter,Enter", {word(0x1579), word(0x1C0D), word(0x1C0D), word(0x1C0D)}},
        {"Esc,Tab,Space,Backspace", {word(0x011B), word(0x0F09), word(0x3920), word(0x0E08)}},
        {"Del,Ins,Home,End", {word(0x5300), word(0x5200), word(0x4700), word(0x4F00)}},
        {"Left,Right,Up,Down", {word(0x4B00), word(0x4D00), word(0x4800), word(0x5000)}},
        {"F1,F9,F10", {word(0x3B00), word(0x4300), word(0x4400)}},
        {"Ctrl-Break,y", {BREAK, word(0x1579)}},
        // The names of more than one letter in any case.
        {"enter,ESC,f10,ctrl-break", {word(0x1C0D), word(0x011B), word(0x4400), BREAK}},
    };
    for (auto &c : cases) {
        std::vector<KeyEvent> keys;
        std::string error;
        EXPECT_TRUE(frontend::parseKeyNames(c.list, &keys, &error)) << c.list << ": " << error;
        EXPECT_EQ(keys, c.keys) << c.list;
    }
}

// Function keys run from F1 to F10 with no leading zero, and a blank after a comma belongs to the
// name.
TEST(KeyNames, RefusedLists) {
    const struct {
        std::string list, error;
    } cases[] = {
        {"Foo", "--keys: unknown key 'Foo'"},
        {"y,Entr", "--keys: unknown key 'Entr'"},
        {"F0", "--keys: unknown key 'F0'"},
        {"F11", "--keys: unknown key 'F11'"},
        {"F01", "--keys: unknown key 'F01'"},
        {"yy", "--keys: unknown key 'yy'"},
        {"-", "--keys: unknown key '-'"},
        {"y, Enter", "--keys: unknown key ' Enter'"},
        {"y,,Enter", "--keys: an empty key name in 'y,,Enter'"},
        {"y,", "--keys: an empty key name in 'y,'"},
        {",", "--keys: an empty key name in ','"},
    };
    for (auto &c : cases) {
        std::vector<KeyEvent> keys;
        std::string error;
        EXPECT_FALSE(frontend::parseKeyNames(c.list, &keys, &error)) << c.list;
        // rfind from position 0 can match at the start alone, so this is a prefix test and the
        // message may go on after the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.list << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

} // namespace
