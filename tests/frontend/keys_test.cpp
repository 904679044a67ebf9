// The terminal key decoder: byte strings as terminals send them, and the
// BIOS key words they must become.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/terminal/keys.h"
#include "frontend/terminal/terminal_driver.h"

namespace {

using frontend::KeyEvent;

struct Case {
    const char *name;
    std::string bytes;
    std::vector<uint16_t> words; // empty: no key at all
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Feeds the bytes in the given pieces, then lets the escape delay pass.
std::vector<uint16_t> decode(const std::vector<std::string> &pieces, bool utf8 = true,
                             bool *sawBreak = nullptr) {
    auto d = frontend::makeTerminalKeyDecoder(utf8);
    for (const std::string &p : pieces)
        d->feed(p.data(), p.size());
    d->timeout();
    std::vector<uint16_t> words;
    KeyEvent k;
    while (d->next(&k)) {
        if (k.ctrlBreak) {
            if (sawBreak) *sawBreak = true;
            continue;
        }
        words.push_back(k.word);
    }
    return words;
}

const Case cases[] = {
    // Characters of the US layout.
    {"lower y", "y", {0x1579}},
    {"upper Y", "Y", {0x1559}},
    {"digit", "7", {0x0837}},
    {"space", " ", {0x3920}},
    {"punctuation",
     "-=[];'`\\,./",
     {0x0C2D, 0x0D3D, 0x1A5B, 0x1B5D, 0x273B, 0x2827, 0x2960, 0x2B5C, 0x332C, 0x342E, 0x352F}},
    {"shifted punctuation", "!@~|?", {0x0221, 0x0340, 0x297E, 0x2B7C, 0x353F}},
    // Control keys.
    {"enter", "\r", {0x1C0D}},
    {"backspace as DEL", "\x7f", {0x0E08}},
    {"backspace as BS", "\x08", {0x0E08}},
    {"tab", "\t", {0x0F09}},
    {"ctrl-c", "\x03", {0x2E03}},
    {"ctrl-a", "\x01", {0x1E01}},
    {"ctrl-z", "\x1a", {0x2C1A}},
    {"ctrl-j", "\n", {0x240A}},
    {"ctrl-at", std::string(1, '\0'), {0x0300}},
    {"ctrl-close-bracket", "\x1d", {0x1B1D}},
    // Esc and Alt.
    {"esc alone", "\x1b", {0x011B}},
    {"alt-x", "\x1bx", {0x2D00}},
    {"alt-X", "\x1bX", {0x2D00}},
    {"alt-1",
     "\x1b"
     "1",
     {0x7800}},
    {"alt-0",
     "\x1b"
     "0",
     {0x8100}},
    {"alt-equals", "\x1b=", {0x8300}},
    {"alt with a key the service drops", "\x1b;", {}},
    {"two escapes", "\x1b\x1b", {0x011B, 0x011B}},
    {"esc then enter", "\x1b\r", {0x011B, 0x1C0D}},
    // The cursor block, CSI and SS3 forms.
    {"up", "\x1b[A", {0x4800}},
    {"down ss3", "\x1bOB", {0x5000}},
    {"right", "\x1b[C", {0x4D00}},
    {"left ss3", "\x1bOD", {0x4B00}},
    {"home csi H", "\x1b[H", {0x4700}},
    {"home ss3 H", "\x1bOH", {0x4700}},
    {"home tilde", "\x1b[1~", {0x4700}},
    {"home rxvt", "\x1b[7~", {0x4700}},
    {"end csi F", "\x1b[F", {0x4F00}},
    {"end tilde", "\x1b[4~", {0x4F00}},
    {"end rxvt", "\x1b[8~", {0x4F00}},
    {"insert", "\x1b[2~", {0x5200}},
    {"delete", "\x1b[3~", {0x5300}},
    {"page up", "\x1b[5~", {0x4900}},
    {"page down", "\x1b[6~", {0x5100}},
    {"shift-tab", "\x1b[Z", {0x0F00}},
    // Modifier forms.
    {"shift-left", "\x1b[1;2D", {0x4B00}},
    {"ctrl-left", "\x1b[1;5D", {0x7300}},
    {"ctrl-right", "\x1b[1;5C", {0x7400}},
    {"ctrl-home", "\x1b[1;5H", {0x7700}},
    {"ctrl-end", "\x1b[1;5F", {0x7500}},
    {"ctrl-page-up", "\x1b[5;5~", {0x8400}},
    {"ctrl-page-down", "\x1b[6;5~", {0x7600}},
    {"shift-delete", "\x1b[3;2~", {0x5300}},
    {"ctrl-up (enhanced only)", "\x1b[1;5A", {}},
    {"alt-left (enhanced only)", "\x1b[1;3D", {}},
    {"rxvt ctrl-left", "\x1bOd", {0x7300}},
    {"rxvt shift-up", "\x1b[a", {0x4800}},
    {"rxvt ctrl-home", "\x1b[7^", {0x7700}},
    {"rxvt shift-end", "\x1b[8$", {0x4F00}},
    // Function keys.
    {"F1 ss3", "\x1bOP", {0x3B00}},
    {"F4 ss3", "\x1bOS", {0x3E00}},
    {"F1 rxvt", "\x1b[11~", {0x3B00}},
    {"F1 linux", "\x1b[[A", {0x3B00}},
    {"F5 linux", "\x1b[[E", {0x3F00}},
    {"F5", "\x1b[15~", {0x3F00}},
    {"F6", "\x1b[17~", {0x4000}},
    {"F10", "\x1b[21~", {0x4400}},
    {"shift-F1", "\x1b[1;2P", {0x5400}},
    {"ctrl-F2", "\x1b[1;5Q", {0x5F00}},
    {"alt-F10", "\x1b[21;3~", {0x7100}},
    {"meta-F10 as alt", "\x1b[21;9~", {0x7100}},
    {"shift-F10", "\x1b[21;2~", {0x5D00}},
    {"rxvt alt-F1", "\x1b\x1b[11~", {0x6800}},
    {"F11 (enhanced only)", "\x1b[23~", {}},
    {"F12 (enhanced only)", "\x1b[24~", {}},
    // The keypad in application mode.
    {"keypad enter", "\x1bOM", {0x1C0D}},
    {"keypad 5", "\x1bOu", {0x4C35}},
    {"keypad minus", "\x1bOm", {0x4A2D}},
    // Sequences that are no key are dropped whole, nothing leaks as text.
    {"focus report", "\x1b[I", {}},
    {"private sequence", "\x1b[?1;2c", {}},
    {"unknown tilde", "\x1b[99~", {}},
    {"keys around an unknown sequence", "a\x1b[99~b", {0x1E61, 0x3062}},
    // Characters of code page 437 typed as UTF-8.
    {"e acute", "\xc3\xa9", {0x0082}},
    {"pound sign", "\xc2\xa3", {0x009C}},
    {"character outside code page 437", "\xe2\x82\xac", {}},
    {"broken UTF-8",
     "\xc3"
     "a",
     {0x1E61}},
};

class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, WholeSequence) {
    const Case &c = GetParam();
    EXPECT_EQ(decode({c.bytes}), c.words);
}

// A terminal may deliver a sequence in pieces; before the escape delay
// passes the result must be the same.
TEST_P(KeyDecoderTable, ByteByByte) {
    const Case &c = GetParam();
    std::vector<std::string> pieces;
    for (char b : c.bytes)
        pieces.push_back(std::string(1, b));
    EXPECT_EQ(decode(pieces), c.words);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) {
                             std::string n;
                             for (char ch : std::string(info.param.name))
                                 n += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST(KeyDecoder, EscWaitsForTheDelayBeforeItCounts) {
    auto d = frontend::makeTerminalKeyDecoder(true);
    d->feed("\x1b", 1);
    KeyEvent k;
    EXPECT_TRUE(d->pending());
    EXPECT_FALSE(d->next(&k));
    d->timeout();
    ASSERT_TRUE(d->next(&k));
    EXPECT_EQ(k.word, 0x011B);
    EXPECT_FALSE(d->pending());
}

TEST(KeyDecoder, SequenceCompletesWithoutWaiting) {
    auto d = frontend::makeTerminalKeyDecoder(true);
    d->feed("\x1b[", 2);
    EXPECT_TRUE(d->pending());
    d->feed("D", 1);
    EXPECT_FALSE(d->pending());
    KeyEvent k;
    ASSERT_TRUE(d->next(&k));
    EXPECT_EQ(k.word, 0x4B00);
}

TEST(KeyDecoder, SequenceCutShortByTheDelayIsDropped) {
    EXPECT_EQ(decode({"\x1b[1;5"}), std::vector<uint16_t>{});
    // ESC and O alone are Alt-O.
    EXPECT_EQ(decode({"\x1bO"}), std::vector<uint16_t>{0x1800});
}

TEST(KeyDecoder, CtrlBackslashIsCtrlBreak) {
    bool sawBreak = false;
    EXPECT_EQ(decode({"\x1c"}, true, &sawBreak), std::vector<uint16_t>{});
    EXPECT_TRUE(sawBreak);
}

// Ctrl-F12 is the screenshot key, no key of the PC; F12 alone and with
// other modifiers stays nothing.
TEST(KeyDecoder, CtrlF12AsksForAScreenshot) {
    const struct {
        std::string bytes;
        std::vector<KeyEvent> events;
    } cases[] = {
        {"\x1b[24;5~", {{0, false, true}}}, // xterm, tmux
        {"\x1b[24^", {{0, false, true}}},   // rxvt
        {"y\x1b[24;5~y", {{0x1579, false}, {0, false, true}, {0x1579, false}}},
        {"\x1b[24~", {}},   // F12
        {"\x1b[24;2~", {}}, // Shift-F12
        {"\x1b[24;7~", {}}, // Ctrl-Alt-F12
        {"\x1b[23;5~", {}}, // Ctrl-F11
    };
    for (auto &c : cases) {
        auto d = frontend::makeTerminalKeyDecoder(true);
        d->feed(c.bytes.data(), c.bytes.size());
        d->timeout();
        std::vector<KeyEvent> events;
        KeyEvent k;
        while (d->next(&k))
            events.push_back(k);
        EXPECT_EQ(events, c.events) << c.bytes.substr(1);
    }
}

TEST(KeyDecoder, TypedAheadKeysKeepTheirOrder) {
    EXPECT_EQ(decode({"E\r\x1b[Bn"}), (std::vector<uint16_t>{0x1245, 0x1C0D, 0x5000, 0x316E}));
}

TEST(KeyDecoder, WithoutUtf8HighBytesAreIgnored) {
    EXPECT_EQ(decode({"a\xe9"
                      "b"},
                     false),
              (std::vector<uint16_t>{0x1E61, 0x3062}));
}

// The terminal's answer to the cursor style query is no key; its style is
// kept. Alone at the delay ESC P is Alt-P; a report cut short is dropped.
TEST(KeyDecoder, CursorStyleReportIsNoKey) {
    const struct {
        std::vector<std::string> pieces;
        std::vector<uint16_t> words;
        int style; // -1: no report
    } cases[] = {
        {{"\x1bP1$r5 q\x1b\\y"}, {0x1579}, 5},
        {{"\x1bP", "1$r", "2 q\x1b", "\\"}, {}, 2},
        {{"\x1bP0$r\x1b\\"}, {}, -1},
        {{"\x1bP1$r\"m\x1b\\n"}, {0x316E}, -1},
        {{"\x1bP"}, {0x1900}, -1},
        {{"\x1bP1$r5"}, {}, -1},
        // The longest report, its ESC arriving last of one piece and its
        // backslash first of the next: still one report, no keys.
        {{"\x1bP" + std::string(32, 'x') + "\x1b", "\\y"}, {0x1579}, -1},
    };
    for (auto &c : cases) {
        auto d = frontend::makeTerminalKeyDecoder(true);
        for (const std::string &p : c.pieces)
            d->feed(p.data(), p.size());
        d->timeout();
        std::vector<uint16_t> words;
        KeyEvent k;
        while (d->next(&k))
            words.push_back(k.word);
        EXPECT_EQ(words, c.words) << c.pieces[0];
        int style = -1;
        d->takeCursorStyleReport(&style);
        EXPECT_EQ(style, c.style) << c.pieces[0];
        EXPECT_FALSE(d->takeCursorStyleReport(&style)) << "a report is taken once";
    }
}

TEST(KeyDecoder, RunawaySequenceEndsAndLaterKeysStillCount) {
    std::string bytes = "\x1b[" + std::string(40, '1') + "~y";
    EXPECT_EQ(decode({bytes}), std::vector<uint16_t>{0x1579});
}

} // namespace

namespace {

TEST(EscDelay, FromTheEnvironment) {
    const struct {
        const char *value; // nullptr: unset
        int ms;
    } cases[] = {{nullptr, 25}, {"", 25},   {"100", 100}, {"0", 0},
                 {"abc", 25},   {"-5", 25}, {"12ms", 25}, {"99999", 10000}};
    for (auto &c : cases) {
        if (c.value)
            setenv("ESCDELAY", c.value, 1);
        else
            unsetenv("ESCDELAY");
        EXPECT_EQ(frontend::escDelayFromEnvironment(), c.ms) << (c.value ? c.value : "unset");
    }
    unsetenv("ESCDELAY");
}

} // namespace
