// Writing a picture of the 16 PC colours as a PNG file (libpng): a palette
// of 16 entries, 4 bits a pixel.
#ifndef FRONTEND_PICTURES_PNG_FILE_H
#define FRONTEND_PICTURES_PNG_FILE_H

#include <cstdio>
#include <string>

#include "frontend/pictures/screen_image.h"

namespace frontend {

// Writes img to the open file out; false with a one-line reason in *error
// (the host's, such as "No space left on device", for a failed write).
bool writePng(FILE *out, const IndexedImage &img, std::string *error);

} // namespace frontend

#endif
