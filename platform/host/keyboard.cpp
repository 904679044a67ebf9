// The keyboard: the BIOS type-ahead buffer (15 keys) in the BIOS data area,
// interrupt 16h, and Ctrl-Break.
#include "platform/host/machine_internal.h"

namespace vpc {
namespace detail {

namespace {
const uint16_t BUF_START = 0x1E; // offsets in the BIOS data area
const uint16_t BUF_END = 0x3E;
struct KeyboardState {
    bool breakPending = false; // Ctrl-Break pressed, its interrupt still to come
};
KeyboardState state;

uint16_t head() {
    return bdaWord(0x1A);
}
uint16_t tail() {
    return bdaWord(0x1C);
}
// Steps one word around the ring: 0x3C wraps to 0x1E, because 0x3E is already past the last slot.
uint16_t advance(uint16_t at) {
    return at + 2 >= BUF_END ? BUF_START : uint16_t(at + 2);
}
bool empty() {
    return head() == tail();
}
uint16_t first() {
    return bdaWord(head());
}
void dropFirst() {
    setBdaWord(0x1A, advance(head()));
}
// One of the 16 words always stays free, so that head equal to tail can only mean empty. A full
// buffer refuses the key and is left unchanged.
bool store(uint16_t word) {
    uint16_t next = advance(tail());
    if (next == head()) return false;
    setBdaWord(tail(), word);
    setBdaWord(0x1C, next);
    return true;
}
} // namespace

void keyboardPowerOn() {
    state = KeyboardState{};
    setBdaWord(0x1A, BUF_START);
    setBdaWord(0x1C, BUF_START);
    setBdaWord(0x80, BUF_START);
    setBdaWord(0x82, BUF_END);
}

void deliverKeyboard() {
    if (!state.breakPending) return;
    // Cleared before the handler runs, so a delivery point reached inside it with interrupts
    // enabled does not raise the same break again.
    state.breakPending = false;
    // What the keyboard interrupt does on Ctrl-Break.
    setBdaWord(0x1A, BUF_START);
    setBdaWord(0x1C, BUF_START);
    mem[0x471] |= 0x80;
    Regs r{};
    raiseInterrupt(0x1B, &r);
    // Stored after the handler, into the emptied buffer, so that a key read blocked in function
    // 00h wakes up and returns 0 in AX.
    store(0x0000);
}

void keyboardService(Regs *r) {
    switch (r->h.ah) {
    case 0x00:
    case 0x10:
        // A wait may end without a key, so the buffer is tested again each time.
        while (empty())
            waitForInput(WaitReason::Key);
        markActivity();
        r->x.ax = first();
        dropFirst();
        break;
    case 0x01:
    case 0x11:
        if (empty()) {
            r->x.flags |= FLAG_ZERO;
            idlePoll(WaitReason::Key);
        } else {
            r->x.flags &= uint16_t(~FLAG_ZERO);
            r->x.ax = first();
        }
        break;
    case 0x02:
        r->h.al = mem[0x417];
        break;
    default:
        break;
    }
}

} // namespace detail

using namespace detail;

bool pressKey(uint16_t word) {
    return store(word);
}

void pressCtrlBreak() {
    state.breakPending = true;
}

// Tests the oldest key alone: a match queued behind another key stays there and the result is
// false.
bool takeKey(uint16_t word) {
    if (empty() || first() != word) return false;
    dropFirst();
    return true;
}

int keyCount() {
    int n = 0;
    for (uint16_t at = head(); at != tail(); at = advance(at))
        n++;
    return n;
}

} // namespace vpc
