// The I/O port map: the device behind each port the program reads or
// writes. The display status (3DAh colour, 3BAh mono) shows the retrace,
// 61h gates the speaker, 42h and 43h set timer counter 2. Every other port
// reads FFh, as an empty bus does, and ignores writes; all writes are kept
// for tests.
#include <vector>

#include "platform/api/bios.h"
#include "platform/host/machine_internal.h"

namespace vpc {
namespace detail {

namespace {
struct PortsState {
    std::vector<PortWrite> writes;
};
PortsState state;
} // namespace

void portsPowerOn() {
    state = PortsState{};
}

} // namespace detail

using namespace detail;

const std::vector<PortWrite> &portWrites() {
    return state.writes;
}

void clearPortWrites() {
    state.writes.clear();
}

} // namespace vpc

using namespace vpc;
using namespace vpc::detail;

uint8_t inPort(uint16_t port) {
    deliveryPoint();
    switch (port) {
    case 0x3DA:
    case 0x3BA:
        return retraceStatus();
    case 0x61:
        return speakerGate();
    default:
        return 0xFF;
    }
}

void outPort(uint16_t port, uint8_t value) {
    deliveryPoint();
    state.writes.push_back({port, value});
    switch (port) {
    case 0x43:
        timerControl(value);
        break;
    case 0x42:
        timerCounter2(value);
        break;
    case 0x61:
        setSpeakerGate(value);
        break;
    default:
        break;
    }
}
