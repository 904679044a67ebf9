// Files (inside the service): the handle table behind open, create, read,
// write and close.
#ifndef PLATFORM_DOSFS_FILES_H
#define PLATFORM_DOSFS_FILES_H

namespace vpc::dosimpl {

void filesReset(); // closes every handle

} // namespace vpc::dosimpl

#endif
