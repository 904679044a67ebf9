// Screenshots to PNG files.
#include "frontend/pictures/screenshot.h"

#include "frontend/pictures/console_font.h"
#include "frontend/pictures/picture_file.h"
#include "frontend/pictures/png_file.h"
#include "frontend/pictures/screen_image.h"

namespace frontend {

// Writes the screen as a PNG, drawn in the font that pcFont picks for its adapter and rows. The
// numbered variant reaches the same function through PictureFile, whose write calls it on the
// temporary file.
bool writeScreenshot(const vpc::ScreenView &view, FILE *out, std::string *error) {
    const ConsoleFont *font = pcFont(view.adapter, view.rows, error);
    if (font == nullptr) return false;
    return writePng(out, renderScreen(view, *font), error);
}

bool saveNumberedScreenshot(const vpc::ScreenView &view, const std::string &dir, std::string *path,
                            std::string *error) {
    // Loads the font up front, so a missing font fails before a temporary file is made.
    if (pcFont(view.adapter, view.rows, error) == nullptr) return false;
    PictureFile file;
    if (!file.openNumbered(dir, error) || !file.write(view, error)) return false;
    *path = file.placed();
    return true;
}

} // namespace frontend
