// The host file system under the drives (inside the service): a host
// directory as a medium. Directories below a drive's root (which the disc
// module gives) are walked one component at a time without following
// symbolic links, and the visible entries of a directory are its regular
// files and directories with valid 8.3 names.
#ifndef PLATFORM_DOSFS_HOSTFS_H
#define PLATFORM_DOSFS_HOSTFS_H

#include <string>
#include <vector>

#include "platform/dosfs/errors.h"
#include "platform/dosfs/host_dir.h"
#include "platform/dosfs/medium.h"

namespace vpc::dosimpl {

// The directory held as a drive's root: a hard disk, read and written, or
// a CD-ROM's disc in a folder, read only.
class HostMedium : public Medium {
  public:
    void hold(int drive, const DiscId &disc, bool writable) {
        drive_ = drive;
        disc_ = disc;
        writable_ = writable;
    }
    DiscId disc() const override { return disc_; }
    bool writable() const override { return writable_; }
    Outcome openDirectory(const std::vector<std::string> &dir, bool write, MediumDir *out) override;
    Outcome list(MediumDir &dir, bool write, std::vector<DosEntry> *out) override;
    Outcome lookup(MediumDir &dir, const std::string &name, const LookFor &how, DosEntry *out,
                   bool *found) override;
    bool openQuickly(const std::vector<std::string> &dir, const std::string &name,
                     std::unique_ptr<MediumFile> *out, uint64_t *size) override;
    Outcome open(MediumDir &dir, const DosEntry &e, uint8_t access,
                 std::unique_ptr<MediumFile> *out, uint64_t *size) override;
    Outcome create(MediumDir &dir, const std::string &name, const DosEntry *existing,
                   uint16_t attributes, std::unique_ptr<MediumFile> *out) override;
    Outcome makeDirectory(MediumDir &dir, const std::string &name) override;
    Outcome remove(MediumDir &dir, const DosEntry &e) override;

  private:
    int drive_ = 0;
    DiscId disc_;
    bool writable_ = false;
};

// Opens the host directory path without following a symbolic link in it;
// -1 with errno.
int openHostDirectory(const char *path);
// Opens the directory dir (components from the root) of drive.
Outcome openDirectory(int drive, const std::vector<std::string> &dir, bool write, Fd *out);
// The same, from the root of drive that openRoot has given. Directories
// opened below the root (or below one held) are held open while the change
// notices keep them valid, and handed out borrowed.
Outcome openDirectoryFrom(int drive, int rootFd, const std::vector<std::string> &dir, bool write,
                          Fd *out);
// Opens dir/name (name may be null) beneath rootFd in one call, by the
// names exactly as given, when no component is a symbolic link; -1 with
// errno otherwise, and where the kernel cannot do it (the caller then
// walks the path by DOS names).
int openBeneath(int rootFd, const std::vector<std::string> &dir, const std::string *name,
                int flags);
// The visible entries of an open directory, as sortByDosName leaves them,
// the first in byte order of host names that show as one DOS name
// standing for all. 0 or an errno.
int listDirectory(int dirFd, std::vector<DosEntry> *out);
// The visible entry named dosName in an open directory. 0, ENOENT or an
// errno. Without hidden, out->attributes holds only the bits the mode
// gives (directory, read-only), and the extended attribute is not read.
// likelyAbsent (a name about to be created) looks among the directory's
// names before trying the name itself.
int lookupEntry(int dirFd, const std::string &dosName, DosEntry *out, bool hidden = true,
                bool likelyAbsent = false);
void hostfsReset();

} // namespace vpc::dosimpl

#endif
