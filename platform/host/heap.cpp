// The program's heap: host memory handed out within a byte budget, so that
// "heap exhausted" happens as on the PC. Every block is tracked and freed
// again at power-on.
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/api/runtime.h"
#include "platform/host/machine_internal.h"
#include "platform/host/vpc_service.h"

namespace vpc {
namespace detail {

namespace {
struct HeapState {
    std::unordered_map<void *, size_t> blocks; // each block handed out, with its size
    uint32_t budget = 0;                       // bytes the program may hold in all
    uint32_t inUse = 0;
};
HeapState state;
} // namespace

void heapPowerOn(uint32_t bytes) {
    for (auto &b : state.blocks)
        std::free(b.first);
    state = HeapState{};
    state.budget = bytes;
}

} // namespace detail

uint32_t heapInUse() {
    return detail::state.inUse;
}
uint32_t heapBlocks() {
    return uint32_t(detail::state.blocks.size());
}

} // namespace vpc

using namespace vpc::detail;

void *heapAlloc(size_t sizeBytes) {
    vpc::deliveryPoint();
    if (sizeBytes == 0 || sizeBytes > state.budget - state.inUse) return nullptr;
    void *p = std::malloc(sizeBytes);
    if (!p) return nullptr;
    state.blocks[p] = sizeBytes;
    state.inUse += uint32_t(sizeBytes);
    return p;
}

void heapFree(void *block) {
    if (!block) return;
    auto it = state.blocks.find(block);
    if (it == state.blocks.end()) {
        std::fprintf(stderr, "heapFree: %p is not a block of the heap\n", block);
        std::abort();
    }
    state.inUse -= uint32_t(it->second);
    state.blocks.erase(it);
    std::free(block);
}
