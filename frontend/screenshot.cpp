// Screenshots to PNG files.
#include "frontend/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/console_font.h"
#include "frontend/png_file.h"
#include "frontend/screen_image.h"

namespace frontend {

namespace {

const int MAX_NUMBERED = 100000;

} // namespace

// out stays open: the caller closes it and must check that too, since buffered data may only be
// written then.
bool writeScreenshot(const vpc::ScreenView &view, FILE *out, std::string *error) {
    const ConsoleFont *font = pcFont(view.adapter, view.rows, error);
    if (font == nullptr) return false;
    return writePng(out, renderScreen(view, *font), error);
}

bool saveNumberedScreenshot(const vpc::ScreenView &view, const std::string &dir, std::string *path,
                            std::string *error) {
    // Asked before any file is made, so that a screen without a font leaves nothing in the
    // directory.
    if (pcFont(view.adapter, view.rows, error) == nullptr) return false;
    for (int n = 1; n <= MAX_NUMBERED; n++) {
        std::string name = dir + "/keldinst-" + std::to_string(n) + ".png";
        // Created exclusively: two keldinst in one directory take different names.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name leads to the next number; any other failure ends the search.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            *error = name + ": " + std::strerror(errno);
            return false;
        }
        FILE *out = fdopen(fd, "wb");
        if (out == nullptr) {
            close(fd);
            unlink(name.c_str());
            *error = name + ": " + std::strerror(errno);
            return false;
        }
        bool ok = writeScreenshot(view, out, error);
        // fclose writes out what is still buffered, so a full disk may show only here. It runs
        // whether or not the picture succeeded, but its reason is used only when there is no
        // earlier one.
        if (std::fclose(out) != 0 && ok) {
            *error = std::strerror(errno);
            ok = false;
        }
        if (!ok) {
            // Removing the partial picture also frees its number for the next attempt.
            unlink(name.c_str());
            *error = name + ": " + *error;
            return false;
        }
        *path = name;
        return true;
    }
    *error = "no free name keldinst-N.png in " + dir;
    return false;
}

} // namespace frontend
