// The picture files: that of --screenshot, and the numbered ones of
// Ctrl-F12, written the same way.
//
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
//
// A numbered picture (Ctrl-F12) is made the same way, its temporary file
// in the directory, and renamed to the first keldinst-N.png free there,
// never over a file: no keldinst-N.png is ever empty or half written.
#ifndef FRONTEND_PICTURES_PICTURE_FILE_H
#define FRONTEND_PICTURES_PICTURE_FILE_H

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
    // For Ctrl-F12: makes the temporary file .keldinst.png.XXXXXX in dir
    // for a picture that takes the first free name keldinst-N.png there
    // (N from 1) once it is whole; a name that another program takes
    // meanwhile is never replaced. false with "dir: reason" in *error.
    bool openNumbered(const std::string &dir, std::string *error);
    // Writes view as the picture and puts it in place of the name; false
    // with "name: reason" in *error, and the name as it was.
    bool write(const vpc::ScreenView &view, std::string *error);
    // The file the picture went to, once written.
    const std::string &placed() const { return target_; }

  private:
    std::string name_;   // as given
    std::string target_; // the file the picture replaces (a link followed)
    std::string temp_;   // the temporary file; empty when writing in place
    bool numbered_ = false;
    int fd_ = -1;
    // Makes the temporary file dir.base.XXXXXX (dir empty or ending in a
    // slash) with mode, removed should the program die before it is put
    // in place.
    bool makeTemporary(const std::string &dir, const std::string &base, mode_t mode,
                       std::string *error);
    // Puts the temporary file in place of target_; false with the reason.
    bool placeOver(std::string *why);
    // Gives it the first free keldinst-N.png of the directory name_: a
    // rename that replaces nothing.
    bool placeNumbered(std::string *why);
    void discard();
};

} // namespace frontend

#endif
