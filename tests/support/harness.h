// The headless harness: a virtual PC driven by a script, in virtual time.
//
//   harness::Machine m({.adapter = vpc::Adapter::VgaColor});
//   m.script().check([&] { EXPECT_EQ(m.row(12), "..."); }).keys("E").key(KEY_ENTER);
//   int16_t result = m.run([] { return promptBox(...); });
//
// Time stands still unless the script lets ticks pass or the program waits
// for the clock. Every wait takes the script's next action, also a wait for
// the clock (a beep's); only when the script is empty does a clock wait let
// time jump to its deadline. When the program waits
// for a key and the script is empty, the run fails with ScriptExhausted and
// the screen is printed. When a run ends with scripted actions left unrun
// (a check the program never reached, keys it never read), the test fails
// and names them; a test that means to leave some says so with
// script().leaveUnrun().
#ifndef TESTS_SUPPORT_HARNESS_H
#define TESTS_SUPPORT_HARNESS_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "testkit/child.h"
#include "testkit/files.h"

namespace harness {

struct Options {
    vpc::Adapter adapter = vpc::Adapter::VgaColor;
    uint16_t rows = 25;
    uint16_t cols = 80;
    uint32_t heapBytes = 64 * 1024;
    uint32_t startTicks = 0x0A0000; // 10 * 65536 ticks: about 10am
    bool breakOn = false;           // DOS's break state at power-on
};

// The program waited for a key and the script had nothing left.
struct ScriptExhausted {
    std::string screen;
};

class Script {
  public:
    Script &key(uint16_t word); // one BIOS key word
    // Plain characters (US layout), typed ahead: all in the buffer at once.
    Script &keys(const std::string &text);
    Script &ctrlBreak();
    Script &ticks(uint32_t n);               // let n timer ticks pass
    Script &check(std::function<void()> fn); // runs when the program waits
    // The actions still to come may stay unrun when the run ends: they are
    // dropped then without a failure.
    Script &leaveUnrun();
    bool empty() const { return actions_.empty(); }
    size_t size() const { return actions_.size(); }
    size_t pending() const { return actions_.size() - next_; }
    // The actions not yet run, one line each ("action 3 of 5: check").
    std::string describePending() const;

  private:
    friend class Machine;
    struct Action {
        enum Kind { Key, Break, Ticks, Check } kind;
        uint32_t value;              // ticks
        std::vector<uint16_t> words; // keys, typed ahead together
        std::function<void()> fn;
    };
    std::vector<Action> actions_;
    size_t next_ = 0;
    bool leaveUnrun_ = false;
};

class Machine : public vpc::Driver {
  public:
    explicit Machine(const Options &options = Options());
    ~Machine() override;
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    Script &script() { return script_; }

    // Runs fn on the machine, with the script answering its waits.
    template <class F> auto run(F fn) -> decltype(fn()) {
        struct Guard {
            Machine *m;
            ~Guard() {
                m->running_ = false;
                m->endRun();
            }
        } guard{this};
        running_ = true;
        return fn();
    }
    // Runs a whole program: entry, then the exit-time list; the exit status.
    int runProgram(int16_t (*entry)());

    // Lets n ticks pass outside a run (delivered at the next platform call).
    void advanceTicks(uint32_t n);
    // From now on one tick passes at every point where the machine asks the
    // time, so that a tick falls between any two platform calls.
    void tickAtEveryCall() { tickAtEveryCall_ = true; }
    // Screen as the user sees it. Rows and columns count from 1.
    std::string row(int r) const;                  // characters of a row
    std::string text(int r, int c, int len) const; // part of a row
    uint8_t attr(int r, int c) const;
    uint8_t ch(int r, int c) const;
    uint16_t cell(int r, int c) const; // attribute << 8 | character
    // Attribute map of part of a row: one legend character a cell, '?' for
    // an attribute the legend does not name.
    std::string attrs(int r, int c, int len, const std::map<char, uint8_t> &legend) const;
    int cursorRow() const; // from 1, BIOS cursor of page 0
    int cursorCol() const;
    uint16_t cursorShape() const;
    std::vector<uint8_t> snapshot() const; // all cells, for before/after
    std::string dump() const;              // the screen as text, for failures

    // Pictures of part of the screen from (top, left): rows of text as the
    // user sees them (code page 437 as Unicode: box drawing, shades and
    // the symbols of 00h-1Fh), each row as wide as the picture's first; and
    // rows of legend characters, one a cell, for the attributes ('?' for
    // one the legend does not name). On a mismatch the message shows the
    // expected and the actual picture side by side.
    //   EXPECT_TRUE(m.shows(10, 26, {"╔════╗",
    //                                "║ OK ║",
    //                                "╚════╝"}));
    testing::AssertionResult shows(int top, int left, const std::vector<std::string> &rows) const;
    testing::AssertionResult showsAttrs(int top, int left, const std::vector<std::string> &rows,
                                        const std::map<char, uint8_t> &legend) const;
    // The text of part of a row as shows() compares it (UTF-8).
    std::string glyphs(int r, int c, int len) const;
    std::vector<uint32_t> tones() const { return tones_; } // sound() calls: hz, 0 for off
    uint64_t now() const { return now_; }

    // Driver
    uint64_t nowNs() override {
        if (tickAtEveryCall_) now_ += vpc::tickPeriodNs();
        return now_;
    }
    void present(const vpc::ScreenView &view) override;
    void waitInput(uint64_t deadlineNs, vpc::WaitReason reason) override;
    void sound(uint32_t hz) override { tones_.push_back(hz); }

    int presents() const { return presents_; }

  private:
    // Fails the test for scripted actions left unrun, then clears them.
    void endRun();

    Script script_;
    uint64_t now_ = 0;
    bool tickAtEveryCall_ = false;
    bool running_ = false;
    int presents_ = 0;
    std::vector<uint32_t> tones_;
};

// Puts every linked module of the system back to its start state (each
// Machine does this when it powers on).
void resetSystem();

// The test kit's temporary folders, by their older name here.
using testkit::makeTempDir;

// The test kit's function run in a child process, by its older name here.
using testkit::runInChild;

} // namespace harness

#endif
