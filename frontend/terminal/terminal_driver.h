// The virtual PC's driver for a real terminal: the monotonic clock, the
// screen drawn through the renderer, terminal input decoded into BIOS keys
// while the program waits (in poll, so an idle program takes no CPU) and
// at every screen update, and the terminal bell once per speaker tone.
// Ctrl-F12 writes a picture of the screen instead of reaching the program
// (the bell rings when it cannot).
#ifndef FRONTEND_TERMINAL_TERMINAL_DRIVER_H
#define FRONTEND_TERMINAL_TERMINAL_DRIVER_H

#include <memory>

#include "frontend/terminal/keys.h"
#include "frontend/terminal/renderer.h"
#include "frontend/terminal/termcaps.h"
#include "platform/host/vpc.h"

namespace frontend {

class TerminalDriver : public vpc::Driver {
  public:
    // inFd: the terminal's input; escDelayMs: how long a lone ESC waits.
    TerminalDriver(const TermCaps &caps, bool utf8, int inFd, int escDelayMs);

    uint64_t nowNs() override;
    void present(const vpc::ScreenView &view) override;
    void waitInput(uint64_t deadlineNs, vpc::WaitReason reason) override;
    void sound(uint32_t hz) override;

    // Keys typed before the program started go to the machine's type-ahead
    // buffer at once, where they would wait on a PC, so that the program's
    // keyboard flush drops them too. Called after powerOn.
    void takeTypedAhead() { readInput(); }

  private:
    const TermCaps &caps_;
    Renderer renderer_;
    std::unique_ptr<KeyDecoder> decoder_;
    int in_;
    uint64_t escDelayNs_;
    uint64_t lastInputNs_ = 0;
    bool sounding_ = false;
    int termRows_ = 0, termCols_ = 0;
    int terminalCursorStyle_ = -1; // as the terminal reported it; -1 unknown
    std::string cursorReset_;      // what terminal:: puts back on the way out

    void updateCursorReset();

    void updateSize();
    void handleEvents();
    void draw(const vpc::ScreenView &view);
    // Reads what the terminal sent; true when keys went to the machine.
    bool readInput();
    bool deliverKeys();
    // Ctrl-F12: the next free keldinst-N.png of the current directory.
    void takeScreenshot();
};

// ESCDELAY from the environment, in milliseconds (the default when unset
// or not a number).
int escDelayFromEnvironment();

} // namespace frontend

#endif
