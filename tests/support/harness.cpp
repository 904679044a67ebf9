// The headless harness: a vpc::Driver that answers the program's waits
// from a script, in virtual time.
#include "tests/support/harness.h"

#include "frontend/terminal/glyphs.h"
#include "testkit/system_reset.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace harness {

void resetSystem() {
    resetSystemModules();
}

Script &Script::key(uint16_t word) {
    actions_.push_back({Action::Key, 0, {word}, {}});
    return *this;
}

// All the characters go into one action, so a single wait puts the whole text in the key buffer.
// An empty text adds no action and so uses up no wait. A character without a key fails the test,
// but the script is still built.
Script &Script::keys(const std::string &text) {
    Action a{Action::Key, 0, {}, {}};
    for (char c : text) {
        uint16_t w = vpc::keyWordForChar(c);
        EXPECT_NE(w, 0) << "no key for character " << int(c);
        a.words.push_back(w);
    }
    if (!a.words.empty()) actions_.push_back(a);
    return *this;
}

Script &Script::ctrlBreak() {
    actions_.push_back({Action::Break, 0, {}, {}});
    return *this;
}

Script &Script::ticks(uint32_t n) {
    actions_.push_back({Action::Ticks, n, {}, {}});
    return *this;
}

Script &Script::check(std::function<void()> fn) {
    actions_.push_back({Action::Check, 0, {}, std::move(fn)});
    return *this;
}

// The flag holds for the whole run wherever it stands in the chain; endRun() clears it, so the
// next run is strict again.
Script &Script::leaveUnrun() {
    leaveUnrun_ = true;
    return *this;
}

std::string Script::describePending() const {
    // Indexed by Action::Kind, so the order must stay that of the enum.
    static const char *const names[] = {"key", "Ctrl-Break", "ticks", "check"};
    std::ostringstream out;
    for (size_t i = next_; i < actions_.size(); i++) {
        const Action &a = actions_[i];
        // Numbered within the whole script, with the actions already run counted: with two of five
        // taken, the first line reads "action 3 of 5".
        out << "  action " << i + 1 << " of " << actions_.size() << ": " << names[a.kind];
        if (a.kind == Action::Key) {
            for (uint16_t w : a.words) {
                char word[8];
                std::snprintf(word, sizeof word, " %04Xh", unsigned(w));
                out << word;
            }
        } else if (a.kind == Action::Ticks) {
            out << " " << a.value;
        }
        out << "\n";
    }
    return out.str();
}

Machine::Machine(const Options &options) {
    vpc::MachineConfig c;
    c.adapter = options.adapter;
    c.rows = options.rows;
    c.cols = options.cols;
    c.heapBytes = options.heapBytes;
    c.startTicks = options.startTicks;
    c.breakOn = options.breakOn;
    vpc::powerOn(c, this);
    // Comes after powerOn, so the modules are reset with the new machine already in place.
    resetSystem();
}

Machine::~Machine() {
    // endRun() empties the script after each run, so what is pending here was scripted after the
    // last run or with no run at all.
    if (script_.pending() != 0 && !script_.leaveUnrun_)
        ADD_FAILURE() << "the test scripted " << script_.pending()
                      << " action(s) that no run took:\n"
                      << script_.describePending();
    vpc::powerOff();
}

// The exception is caught inside the function given to run(), so an exhausted script becomes a
// test failure and status -1. From a plain run() it goes on to the test's own code.
int Machine::runProgram(int16_t (*entry)()) {
    return run([entry] {
        try {
            return vpc::runProgram(entry);
        } catch (const ScriptExhausted &e) {
            ADD_FAILURE() << "the program waits for a key and the script is empty; screen:\n"
                          << e.screen;
            return -1;
        }
    });
}

// Called from the guard in run(), so it also happens when an exception leaves the run. The machine
// must still be powered on, because the message reads the screen.
void Machine::endRun() {
    if (script_.pending() != 0 && !script_.leaveUnrun_)
        ADD_FAILURE() << "the run ended with " << script_.pending()
                      << " scripted action(s) left unrun:\n"
                      << script_.describePending() << "screen:\n"
                      << dump();
    // The list and next_ are reset together: pending() subtracts one from the other, and a stale
    // next_ would wrap it to a huge count.
    script_.actions_.clear();
    script_.next_ = 0;
    script_.leaveUnrun_ = false;
}

void Machine::advanceTicks(uint32_t n) {
    // Widened before multiplying: at 65536 ticks an hour a tick is about 55 ms, and 32 bits of
    // nanoseconds would hold only 78 of them.
    now_ += uint64_t(n) * vpc::tickPeriodNs();
}

void Machine::present(const vpc::ScreenView &) {
    presents_++;
}

// One call runs any checks that are next and then at most one other action. With check, keys("E"),
// key(KEY_ENTER), the first wait runs the check and types E, the second types Enter.
void Machine::waitInput(uint64_t deadlineNs, vpc::WaitReason reason) {
    while (script_.next_ < script_.actions_.size()) {
        // next_ moves on before the action runs, so a check that throws is not reported as left
        // unrun.
        Script::Action &a = script_.actions_[script_.next_++];
        switch (a.kind) {
        case Script::Action::Key:
            for (uint16_t w : a.words)
                vpc::pressKey(w);
            return;
        case Script::Action::Break:
            vpc::pressCtrlBreak();
            return;
        case Script::Action::Ticks:
            advanceTicks(a.value);
            // The wait ends here even if deadlineNs is still ahead.
            return;
        case Script::Action::Check:
            a.fn();
            // A check does not answer the wait, so the loop goes on to the next action.
            continue;
        }
    }
    if (reason == vpc::WaitReason::Time) {
        // Time only moves forward: a deadline already passed leaves the clock alone.
        if (now_ < deadlineNs) now_ = deadlineNs;
        return;
    }
    // Nothing could ever end this wait. The screen is copied into the exception now, as it stood
    // when the program stopped.
    throw ScriptExhausted{dump()};
}

namespace {
// Two bytes a cell, character then attribute, row after row. On 80 columns, row 2, column 3 is at
// (80 + 2) * 2 = 164. Nothing checks the range, so r and c must lie on the screen, counted from 1.
const uint8_t *cellAt(int r, int c) {
    vpc::ScreenView v = vpc::screenView();
    return v.cells + ((r - 1) * v.cols + (c - 1)) * 2;
}
} // namespace

std::string Machine::row(int r) const {
    return text(r, 1, vpc::config().cols);
}

// Gives the raw code page bytes, one a cell. A length past the last column runs on into the next
// row.
std::string Machine::text(int r, int c, int len) const {
    std::string s;
    for (int i = 0; i < len; i++)
        s += char(cellAt(r, c + i)[0]);
    return s;
}

uint8_t Machine::attr(int r, int c) const {
    return cellAt(r, c)[1];
}
uint8_t Machine::ch(int r, int c) const {
    return cellAt(r, c)[0];
}
uint16_t Machine::cell(int r, int c) const {
    return uint16_t(cellAt(r, c)[0] | cellAt(r, c)[1] << 8);
}

std::string Machine::attrs(int r, int c, int len, const std::map<char, uint8_t> &legend) const {
    std::string s;
    for (int i = 0; i < len; i++) {
        char mark = '?';
        // The loop does not stop at a match, so if two marks share an attribute, the later in map
        // order wins.
        for (auto &entry : legend)
            if (entry.second == attr(r, c + i)) mark = entry.first;
        s += mark;
    }
    return s;
}

int Machine::cursorRow() const {
    return vpc::screenView().cursorRow + 1;
}
int Machine::cursorCol() const {
    return vpc::screenView().cursorCol + 1;
}
uint16_t Machine::cursorShape() const {
    return vpc::screenView().cursorShape;
}

std::vector<uint8_t> Machine::snapshot() const {
    vpc::ScreenView v = vpc::screenView();
    return std::vector<uint8_t>(v.cells, v.cells + v.rows * v.cols * 2);
}

std::string Machine::glyphs(int r, int c, int len) const {
    std::string s;
    for (int i = 0; i < len; i++)
        s += frontend::utf8(frontend::cp437ToUnicode(cellAt(r, c + i)[0]));
    return s;
}

namespace {

// Code points in a UTF-8 string: its width in cells.
int cellsOf(const std::string &s) {
    int n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "║ OK ║" is 10 bytes
    // but 6 cells.
    for (unsigned char b : s)
        if ((b & 0xC0) != 0x80) n++;
    return n;
}

std::string padded(const std::string &s, int width) {
    // The max keeps a text wider than width from turning into a huge unsigned count.
    return s + std::string(size_t(std::max(0, width - cellsOf(s))), ' ');
}

// Expected and actual rows side by side, the rows that differ marked.
testing::AssertionResult comparePicture(const char *what, int top, int left,
                                        const std::vector<std::string> &expected,
                                        const std::vector<std::string> &actual) {
    if (expected == actual) return testing::AssertionSuccess();
    int width = 0;
    for (const std::string &row : expected)
        width = std::max(width, cellsOf(row));
    width = std::max(width, int(std::strlen("expected")));
    std::ostringstream out;
    out << what << " at row " << top << ", column " << left << " differs:\n";
    out << "      " << padded("expected", width) << "   actual\n";
    // Indexes both lists by the expected one's size; the callers build one actual row for each
    // expected row.
    for (size_t i = 0; i < expected.size(); i++) {
        char num[16];
        std::snprintf(num, sizeof num, "%4d ", top + int(i));
        // Row number and mark take six columns, matching the indent of the heading.
        out << num << (expected[i] == actual[i] ? ' ' : '>') << padded(expected[i], width) << " | "
            << actual[i] << "\n";
    }
    return testing::AssertionFailure() << out.str();
}

} // namespace

// The first row's width in cells decides how much of each screen row is read, so a row of another
// width fails as a mistake in the picture before anything is compared.
testing::AssertionResult Machine::shows(int top, int left,
                                        const std::vector<std::string> &rows) const {
    if (rows.empty()) return testing::AssertionFailure() << "an empty picture";
    int width = cellsOf(rows[0]);
    std::vector<std::string> actual;
    for (size_t i = 0; i < rows.size(); i++) {
        if (cellsOf(rows[i]) != width)
            return testing::AssertionFailure()
                   << "row " << i + 1 << " of the picture is " << cellsOf(rows[i])
                   << " cells wide, the first " << width;
        actual.push_back(glyphs(top + int(i), left, width));
    }
    return comparePicture("the screen", top, left, rows, actual);
}

testing::AssertionResult Machine::showsAttrs(int top, int left,
                                             const std::vector<std::string> &rows,
                                             const std::map<char, uint8_t> &legend) const {
    if (rows.empty()) return testing::AssertionFailure() << "an empty picture";
    std::vector<std::string> actual;
    for (size_t i = 0; i < rows.size(); i++) {
        // Bytes are cells here, since a legend mark is a single char. A '?' in the picture matches
        // an attribute the legend leaves out.
        if (rows[i].size() != rows[0].size())
            return testing::AssertionFailure()
                   << "row " << i + 1 << " of the attributes is " << rows[i].size()
                   << " cells wide, the first " << rows[0].size();
        actual.push_back(attrs(top + int(i), left, int(rows[0].size()), legend));
    }
    return comparePicture("the attributes", top, left, rows, actual);
}

std::string Machine::dump() const {
    vpc::ScreenView v = vpc::screenView();
    std::ostringstream out;
    out << "    +" << std::string(v.cols, '-') << "+\n";
    for (int r = 1; r <= v.rows; r++) {
        char num[8];
        std::snprintf(num, sizeof num, "%3d |", r);
        out << num;
        for (int c = 1; c <= v.cols; c++) {
            out << frontend::utf8(frontend::cp437ToUnicode(cellAt(r, c)[0]));
        }
        out << "|\n";
    }
    out << "    +" << std::string(v.cols, '-') << "+\n";
    // Hex is switched on after the cursor position, so only the shape prints in it.
    out << "cursor " << int(v.cursorRow) + 1 << "," << int(v.cursorCol) + 1 << " shape " << std::hex
        << v.cursorShape << (v.cursorVisible ? "" : " (hidden)") << "\n";
    return out.str();
}

} // namespace harness
