// Video adapters by name in test output, for the tests that run over more
// than one of them: the names of the adapters' table.
#ifndef TESTS_SUPPORT_ADAPTER_NAMES_H
#define TESTS_SUPPORT_ADAPTER_NAMES_H

#include <ostream>

#include "platform/host/adapters.h"

namespace vpc {

// In the adapter's own namespace, where GoogleTest looks for it.
inline void PrintTo(Adapter a, std::ostream *os) {
    if (size_t(a) < ADAPTER_COUNT)
        *os << adapterInfo(a).id;
    else
        *os << "adapter " << int(a);
}

} // namespace vpc

#endif
