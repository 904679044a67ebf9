// Read-outs of the virtual PC for tests and the fuzzer: memory, the
// clock, the interrupt flag, the ports written and the speaker, the video
// memory's pacing, the heap's accounting.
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

// Text memory accesses since power-on, and how many of them a snowing
// adapter would show as snow: not made with interrupts masked since a read
// of the status port that saw a retrace begin (one access per retrace).
struct VideoPacing {
    uint32_t statusReads;
    uint32_t accesses;
    uint32_t unpaced;
};
VideoPacing videoPacing();

uint32_t heapInUse();
uint32_t heapBlocks();

} // namespace vpc

#endif
