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
std::unordered_map<void *, size_t> blocks;
uint32_t budget = 0;
uint32_t inUse = 0;
} // namespace

void heapPowerOn(uint32_t bytes) {
    for (auto &b : blocks)
        std::free(b.first);
    blocks.clear();
    inUse = 0;
    budget = bytes;
}

} // namespace detail

uint32_t heapInUse() {
    return detail::inUse;
}
uint32_t heapBlocks() {
    return uint32_t(detail::blocks.size());
}

} // namespace vpc

using namespace vpc::detail;

void *heapAlloc(size_t sizeBytes) {
    vpc::deliveryPoint();
    if (sizeBytes == 0 || sizeBytes > budget - inUse) return nullptr;
    void *p = std::malloc(sizeBytes);
    if (!p) return nullptr;
    blocks[p] = sizeBytes;
    inUse += uint32_t(sizeBytes);
    return p;
}

void heapFree(void *block) {
    if (!block) return;
    auto it = blocks.find(block);
    if (it == blocks.end()) {
        std::fprintf(stderr, "heapFree: %p is not a block of the heap\n", block);
        std::abort();
    }
    inUse -= uint32_t(it->second);
    blocks.erase(it);
    std::free(block);
}
