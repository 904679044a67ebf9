// The one listing of a directory by DOS name, for every medium.
#include <algorithm>

#include "platform/dosfs/medium.h"

namespace vpc::dosimpl {

void sortByDosName(std::vector<DosEntry> *entries) {
    entries->erase(std::remove_if(entries->begin(), entries->end(),
                                  [](const DosEntry &e) { return e.dos.empty(); }),
                   entries->end());
    auto byDosName = [](const DosEntry &a, const DosEntry &b) { return a.dos < b.dos; };
    // A listing in that order already (a host directory's) is only thinned.
    if (!std::is_sorted(entries->begin(), entries->end(), byDosName))
        std::stable_sort(entries->begin(), entries->end(), byDosName);
    entries->erase(std::unique(entries->begin(), entries->end(),
                               [](const DosEntry &a, const DosEntry &b) { return a.dos == b.dos; }),
                   entries->end());
}

} // namespace vpc::dosimpl
