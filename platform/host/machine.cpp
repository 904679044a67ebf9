// The virtual PC's core: memory, power, the interrupt flag, vectors,
// delivery points and the program's run and exit.
#include <cstring>

#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dosfs/drives.h"
#include "platform/host/machine_internal.h"

namespace vpc {
namespace detail {

uint8_t mem[MEMORY_BYTES];

namespace {
Driver *currentDriver = nullptr;
MachineConfig currentConfig;
bool powered = false;
bool interruptFlag = true;
uint64_t bootTime = 0;
InterruptHandler vectors[256];
bool inService[256];
int idleCount = 0;
WaitReason idleReason = WaitReason::Key;
// Whether mem has been written since the process began (kept across power
// cycles, as the memory is).
bool memoryUsed = false;
const int IDLE_POLLS = 32; // empty polls in a row before the machine sleeps

void defaultCtrlC(Regs *) {
    dosExit(0xFF);
} // DOS ends the program
void defaultCriticalError(Regs *r) {
    r->h.al = 3;
} // fail the call
} // namespace

Driver *driver() {
    return currentDriver;
}

void markActivity() {
    idleCount = 0;
}

void idlePoll(WaitReason reason) {
    if (idleCount == 0 || reason == WaitReason::Time) idleReason = reason;
    if (++idleCount >= IDLE_POLLS) {
        idleCount = 0;
        waitForInput(idleReason);
    }
}

void waitForInput(WaitReason reason) {
    currentDriver->present(screenView());
    currentDriver->waitInput(nextTickNs(), reason);
    deliveryPoint();
}

} // namespace detail

using namespace detail;

void powerOn(const MachineConfig &config, Driver *drv) {
    currentConfig = config;
    currentDriver = drv;
    powered = true;
    interruptFlag = true;
    idleCount = 0;
    // The memory starts as zeros; only a machine used before is cleared,
    // so that a single run does not touch every page of it.
    if (memoryUsed) std::memset(mem, 0, sizeof mem);
    memoryUsed = true;
    for (int i = 0; i < 256; i++) {
        vectors[i] = nullptr;
        inService[i] = false;
    }
    vectors[0x23] = defaultCtrlC;
    vectors[0x24] = defaultCriticalError;
    bootTime = drv->nowNs();
    heapPowerOn(config.heapBytes);
    videoPowerOn();
    keyboardPowerOn();
    timerPowerOn();
    portsPowerOn();
    runtimeReset();
    dosServiceReset();
}

void powerOff() {
    if (!powered) return;
    if (currentDriver) currentDriver->sound(0);
    dosServiceReset();
    heapPowerOn(0);
    powered = false;
    currentDriver = nullptr;
}

bool isPoweredOn() {
    return powered;
}
const MachineConfig &config() {
    return currentConfig;
}
uint64_t bootNs() {
    return bootTime;
}
uint8_t *memory() {
    return mem;
}
bool interruptsEnabled() {
    return interruptFlag;
}

void deliveryPoint() {
    if (!interruptFlag) return;
    deliverKeyboard();
    deliverTimer();
}

void raiseInterrupt(uint8_t intNo, Regs *r) {
    if (inService[intNo]) return;
    InterruptHandler h = vectors[intNo];
    if (!h) return;
    // INT clears the interrupt flag; the interrupt return restores it.
    inService[intNo] = true;
    struct Leave {
        uint8_t n;
        bool flag;
        ~Leave() {
            inService[n] = false;
            interruptFlag = flag;
        }
    } leave{intNo, interruptFlag};
    interruptFlag = false;
    h(r);
}

int runProgram(int16_t (*entry)()) {
    try {
        int16_t result = entry();
        exitProgram(result);
    } catch (const ProgramExit &e) {
        if (currentDriver) currentDriver->sound(0);
        return e.status & 0xFF;
    }
}

ScreenView screenView() {
    ScreenView v;
    v.cells = mem + videoBase();
    v.rows = currentConfig.rows;
    v.cols = currentConfig.cols;
    uint8_t page = mem[0x462];
    v.cursorCol = mem[0x450 + page * 2];
    v.cursorRow = mem[0x451 + page * 2];
    v.cursorShape = bdaWord(0x60); // 0460h end line, 0461h start line
    v.cursorVisible = !(v.cursorShape & 0x2000) && v.cursorRow < v.rows && v.cursorCol < v.cols;
    v.mono = adapterIsMono();
    v.adapter = currentConfig.adapter;
    return v;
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

uint8_t peekByte(uint16_t seg, uint16_t off) {
    deliveryPoint();
    videoAccess(linear(seg, off));
    return mem[linear(seg, off)];
}

uint16_t peekWord(uint16_t seg, uint16_t off) {
    deliveryPoint();
    videoAccess(linear(seg, off));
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

void disableInterrupts(void) {
    interruptFlag = false;
}

void enableInterrupts(void) {
    interruptFlag = true;
    deliveryPoint();
}

void chainInterrupt(InterruptHandler previous, Regs *regs) {
    if (previous) previous(regs);
}

InterruptHandler dosGetVector(uint8_t intNo) {
    deliveryPoint();
    return vectors[intNo];
}

void dosSetVector(uint8_t intNo, InterruptHandler handler) {
    deliveryPoint();
    vectors[intNo] = handler;
}

void dosExit(uint8_t status) {
    throw ProgramExit{status};
}
