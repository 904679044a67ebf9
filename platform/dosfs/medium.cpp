// The one listing of a directory by DOS name, for every medium.
#include <algorithm>

#include "platform/dosfs/medium.h"

namespace vpc::dosimpl {

void sortByDosName(std::vector<DosEntry> *entries) {
    entries->erase(std::remove_if(entries->begin(), entries->end(),
                                  [](const DosEntry &e) { return e.dos.empty(); }),
                   entries->end());
    std::stable_sort(entries->begin(), entries->end(),
                     [](const DosEntry &a, const DosEntry &b) { return a.dos < b.dos; });
    entries->erase(std::unique(entries->begin(), entries->end(),
                               [](const DosEntry &a, const DosEntry &b) { return a.dos == b.dos; }),
                   entries->end());
}

} // namespace vpc::dosimpl
