// Screenshots: the PC screen written as a PNG picture in the PC's font and
// colours, by file name or as the next free keldinst-N.png of a directory.
#ifndef FRONTEND_PICTURES_SCREENSHOT_H
#define FRONTEND_PICTURES_SCREENSHOT_H

#include <cstdio>
#include <string>

#include "platform/host/vpc.h"

namespace frontend {

// Writes the screen as a PNG to the open file out; false with a one-line
// reason in *error.
bool writeScreenshot(const vpc::ScreenView &view, FILE *out, std::string *error);

// Writes the screen to the first keldinst-N.png (N from 1) that does not
// exist yet in dir; its name in *path.
bool saveNumberedScreenshot(const vpc::ScreenView &view, const std::string &dir, std::string *path,
                            std::string *error);

} // namespace frontend

#endif
