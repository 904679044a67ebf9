// Read-outs of the virtual PC for tests and the fuzzer: memory, the
// clock, the interrupt flag, the ports written and the speaker, the heap's
// accounting.
#ifndef PLATFORM_HOST_VPC_PROBE_H
#define PLATFORM_HOST_VPC_PROBE_H

#include <cstdint>
#include <vector>

namespace vpc {

uint8_t *memory();    // the 1 MiB address space
uint32_t tickCount(); // BIOS count at 0040h:006Ch
bool interruptsEnabled();

struct PortWrite {
    uint16_t port;
    uint8_t value;
};
const std::vector<PortWrite> &portWrites(); // every outPort since power-on
void clearPortWrites();
uint32_t speakerHz(); // tone sounding now, 0 when silent

uint32_t heapInUse();
uint32_t heapBlocks();

} // namespace vpc

#endif
