// Video adapters by name in test output, for the tests that run over more
// than one of them.
#ifndef TESTS_SUPPORT_ADAPTER_NAMES_H
#define TESTS_SUPPORT_ADAPTER_NAMES_H

#include <ostream>

#include "platform/host/vpc.h"

namespace vpc {

// In the adapter's own namespace, where GoogleTest looks for it.
inline void PrintTo(Adapter a, std::ostream *os) {
    switch (a) {
    case Adapter::Mda:
        *os << "Mda";
        return;
    case Adapter::Cga:
        *os << "Cga";
        return;
    case Adapter::EgaColor:
        *os << "EgaColor";
        return;
    case Adapter::VgaColor:
        *os << "VgaColor";
        return;
    case Adapter::EgaMono:
        *os << "EgaMono";
        return;
    case Adapter::VgaMono:
        *os << "VgaMono";
        return;
    case Adapter::CgaWithEgaMono:
        *os << "CgaWithEgaMono";
        return;
    case Adapter::MdaWithVgaColor:
        *os << "MdaWithVgaColor";
        return;
    }
    *os << "adapter " << int(a);
}

} // namespace vpc

#endif
