// The file of --screenshot. A name that holds a regular file, or none, gets
// the picture under a temporary name in the same directory, renamed over
// the name once the picture is whole and on the disk: a picture that cannot
// be written leaves what the name held, and no name is ever left with half
// a picture or an empty file, a terminating signal included (the temporary
// file is removed then). A name that holds something else (a device, a
// pipe) is written in place, opened without waiting: a pipe that nothing
// reads when the run starts is refused then, instead of holding the run
// until a reader comes. A symbolic link keeps pointing where it did:
// the file it names is replaced, or made when it names nothing yet (as a
// shell's > does), the temporary file beside that one.
//
// The temporary file is made when the run starts, so that a directory that
// cannot take it is found before the installer runs.
#ifndef FRONTEND_PICTURE_FILE_H
#define FRONTEND_PICTURE_FILE_H

#include <sys/types.h>

#include <string>

#include "platform/host/vpc.h"

namespace frontend {

class PictureFile {
  public:
    PictureFile() = default;
    ~PictureFile(); // removes the temporary file when no picture went in
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    // Makes the temporary file beside name, or opens a name that is no
    // regular file. false with "name: reason" in *error, or "directory:
    // reason" when the directory refuses the temporary file.
    bool open(const std::string &name, std::string *error);
    // Writes view as the picture and puts it in place of the name; false
    // with "name: reason" in *error, and the name as it was.
    bool write(const vpc::ScreenView &view, std::string *error);

  private:
    std::string name_;   // as given
    std::string target_; // the file the picture replaces (a link followed)
    std::string temp_;   // the temporary file; empty when writing in place
    int fd_ = -1;
    void discard();
};

} // namespace frontend

#endif
