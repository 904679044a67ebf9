// The virtual PC's core: memory, power, the interrupt flag, vectors,
// delivery points and the program's run and exit.
#include <cstring>

#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/host/machine_internal.h"
#include "platform/host/vpc_power.h"

namespace vpc {
namespace detail {

uint8_t mem[MEMORY_BYTES];

namespace {
struct MachineState {
    Driver *driver = nullptr;
    MachineConfig config;
    bool powered = false;
    bool interruptFlag = true;
    uint64_t bootTime = 0; // driver time of power-on
    InterruptHandler vectors[256] = {};
    bool inService[256] = {}; // the vector's handler is running
    int idleCount = 0;        // empty polls in a row
    WaitReason idleReason = WaitReason::Key;
};
MachineState state;
// Whether mem has been written since the process began (kept across power
// cycles, as the memory is).
bool memoryUsed = false;
// Where the program keeps its status line (nameStatusLine); the program's,
// so no power cycle resets it.
StatusLine (*statusLineSource)() = nullptr;
const int IDLE_POLLS = 32; // empty polls in a row before the machine sleeps

void defaultCtrlC(Regs *) {
    dosExit(0xFF);
} // DOS ends the program
// askRetry() takes only 1 as Retry, so this 3 makes withRetry() return DOSERR_FAIL_ON_INT24.
void defaultCriticalError(Regs *r) {
    r->h.al = 3;
} // fail the call
} // namespace

Driver *driver() {
    return state.driver;
}

void markActivity() {
    state.idleCount = 0;
}

// Puts a program that polls in a loop to sleep on its 32nd empty poll in a row. The first poll of
// a run sets the reason, and a later Time poll overrides it: Key, Time, Key sleeps with Time.
void idlePoll(WaitReason reason) {
    if (state.idleCount == 0 || reason == WaitReason::Time) state.idleReason = reason;
    if (++state.idleCount >= IDLE_POLLS) {
        state.idleCount = 0;
        waitForInput(state.idleReason);
    }
}

// The screen is presented first so that it is current while the machine sleeps. The next tick is
// passed as the time limit, and whatever became due is delivered before returning, provided
// interrupts are enabled.
void waitForInput(WaitReason reason) {
    state.driver->present(screenView());
    state.driver->waitInput(nextTickNs(), reason);
    deliveryPoint();
}

} // namespace detail

using namespace detail;

void machinePowerOn(const MachineConfig &config, Driver *drv) {
    state = MachineState{};
    state.config = config;
    state.driver = drv;
    state.powered = true;
    // The memory starts as zeros; only a machine used before is cleared,
    // so that a single run does not touch every page of it.
    if (memoryUsed) std::memset(mem, 0, sizeof mem);
    memoryUsed = true;
    state.vectors[0x23] = defaultCtrlC;
    state.vectors[0x24] = defaultCriticalError;
    state.bootTime = drv->nowNs();
    heapPowerOn(config.heapBytes);
    videoPowerOn();
    keyboardPowerOn();
    timerPowerOn();
    portsPowerOn();
}

void machinePowerOff() {
    if (!state.powered) return;
    if (state.driver) state.driver->sound(0);
    heapPowerOn(0);
    state.powered = false;
    state.driver = nullptr;
}

bool isPoweredOn() {
    return state.powered;
}
const MachineConfig &config() {
    return state.config;
}
uint64_t bootNs() {
    return state.bootTime;
}
uint8_t *memory() {
    return mem;
}
bool interruptsEnabled() {
    return state.interruptFlag;
}

// With the interrupt flag clear nothing is lost: a pressed Ctrl-Break, for example, stays pending
// until a later delivery point.
void deliveryPoint() {
    if (!state.interruptFlag) return;
    deliverKeyboard();
    deliverTimer();
}

// A vector whose handler is still running is not entered again; the nested request is dropped, as
// is one without a handler.
void raiseInterrupt(uint8_t intNo, Regs *r) {
    if (state.inService[intNo]) return;
    InterruptHandler h = state.vectors[intNo];
    if (!h) return;
    // INT clears the interrupt flag; the interrupt return restores it.
    state.inService[intNo] = true;
    // Restores through a destructor because a handler may leave by exception, as the default
    // Ctrl-C handler does through dosExit(). The flag returns to its earlier value even if the
    // handler enabled interrupts.
    struct Leave {
        uint8_t n;
        bool flag;
        ~Leave() {
            state.inService[n] = false;
            state.interruptFlag = flag;
        }
    } leave{intNo, state.interruptFlag};
    state.interruptFlag = false;
    h(r);
}

int runOnMachine(int16_t (*entry)(), void (*end)(int16_t status)) {
    int status;
    try {
        int16_t result = entry();
        status = result;
        end(result);
    } catch (const ProgramExit &e) {
        status = e.status;
    }
    if (state.driver) state.driver->sound(0);
    return status & 0xFF;
}

ScreenView screenView() {
    ScreenView v;
    // Points into the machine's memory without copying, so later writes to the screen show through
    // the view.
    v.cells = mem + videoBase();
    v.rows = state.config.rows;
    v.cols = state.config.cols;
    uint8_t page = mem[0x462];
    // Each page has a column and row byte pair: page 1 uses 0x452 and 0x453.
    v.cursorCol = mem[0x450 + page * 2];
    v.cursorRow = mem[0x451 + page * 2];
    v.cursorShape = bdaWord(0x60); // 0460h end line, 0461h start line
    // Bit 5 of the start line hides the cursor; a position outside the screen counts as hidden
    // too.
    v.cursorVisible = !(v.cursorShape & 0x2000) && v.cursorRow < v.rows && v.cursorCol < v.cols;
    v.mono = adapterIsMono();
    v.adapter = state.config.adapter;
    return v;
}

void nameStatusLine(StatusLine (*where)()) {
    statusLineSource = where;
}

StatusLine statusLine() {
    return statusLineSource ? statusLineSource() : StatusLine{};
}

} // namespace vpc

using namespace vpc;
using namespace vpc::detail;

void biosInterrupt(uint8_t intNo, Regs *regs) {
    deliveryPoint();
    switch (intNo) {
    case 0x10:
        markActivity();
        videoService(regs);
        break;
    case 0x11:
        regs->x.ax = bdaWord(0x10);
        break;
    case 0x16:
        keyboardService(regs);
        break;
    case 0x1A:
        timeService(regs);
        break;
    default:
        break;
    }
}

// Unlike the pokes, a read does not mark activity, so it leaves the count of empty polls alone.
uint8_t peekByte(uint16_t seg, uint16_t off) {
    deliveryPoint();
    videoAccess(linear(seg, off));
    return mem[linear(seg, off)];
}

uint16_t peekWord(uint16_t seg, uint16_t off) {
    deliveryPoint();
    videoAccess(linear(seg, off));
    // The offset wraps within the segment: at FFFFh the high byte comes from offset 0.
    return uint16_t(mem[linear(seg, off)] | mem[linear(seg, uint16_t(off + 1))] << 8);
}

void pokeByte(uint16_t seg, uint16_t off, uint8_t value) {
    deliveryPoint();
    markActivity();
    videoAccess(linear(seg, off));
    mem[linear(seg, off)] = value;
}

void pokeWord(uint16_t seg, uint16_t off, uint16_t value) {
    deliveryPoint();
    markActivity();
    videoAccess(linear(seg, off));
    mem[linear(seg, off)] = uint8_t(value);
    mem[linear(seg, uint16_t(off + 1))] = uint8_t(value >> 8);
}

void pokeBlock(uint16_t seg, uint16_t off, const void *src, uint16_t count) {
    deliveryPoint();
    markActivity();
    videoAccess(linear(seg, off));
    const uint8_t *p = static_cast<const uint8_t *>(src);
    for (uint16_t i = 0; i < count; i++)
        mem[linear(seg, uint16_t(off + i))] = p[i];
}

// count is in cells, not bytes: 80 characters fill 160 bytes, each character followed by attr.
void pokeCells(uint16_t seg, uint16_t off, const char *text, uint16_t count, uint8_t attr) {
    deliveryPoint();
    markActivity();
    videoAccess(linear(seg, off));
    for (uint16_t i = 0; i < count; i++) {
        mem[linear(seg, uint16_t(off + 2 * i))] = uint8_t(text[i]);
        mem[linear(seg, uint16_t(off + 2 * i + 1))] = attr;
    }
}

void disableInterrupts(void) {
    state.interruptFlag = false;
}

void enableInterrupts(void) {
    state.interruptFlag = true;
    // Delivers at once what was held back while the flag was clear.
    deliveryPoint();
}

// Calls the handler directly, since raiseInterrupt() would ignore a vector already in service.
void chainInterrupt(InterruptHandler previous, Regs *regs) {
    if (previous) previous(regs);
}

InterruptHandler dosGetVector(uint8_t intNo) {
    deliveryPoint();
    return state.vectors[intNo];
}

void dosSetVector(uint8_t intNo, InterruptHandler handler) {
    deliveryPoint();
    state.vectors[intNo] = handler;
}

// Unwinds to runProgram(), running destructors on the way, so it must be called beneath it.
void dosExit(uint8_t status) {
    throw ProgramExit{status};
}
