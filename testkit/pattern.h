// Deterministic file contents for the tests, the fuzzers and the
// benchmarks: the same size and seed give the same bytes, another seed
// other bytes.
#ifndef TESTKIT_PATTERN_H
#define TESTKIT_PATTERN_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit {

// size bytes of a linear congruential sequence started from seed, in any
// container of bytes (std::vector<uint8_t>, std::string).
template <class Bytes = std::vector<uint8_t>> Bytes patternBytes(size_t size, uint32_t seed) {
    Bytes data(size, typename Bytes::value_type(0));
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : data) {
        x = x * 1664525u + 1013904223u;
        b = typename Bytes::value_type(x >> 24);
    }
    return data;
}

} // namespace testkit

#endif
