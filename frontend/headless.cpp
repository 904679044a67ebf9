// The unattended run.
#include "frontend/headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/console_font.h"
#include "frontend/glyphs.h"
#include "frontend/screenshot.h"
#include "screen/screen.h"

namespace frontend {

std::string statusLineText(const vpc::ScreenView &view) {
    if (screen.statusRow < 1 || screen.statusRow > view.rows) return "";
    const uint8_t *cell = view.cells + size_t(screen.statusRow - 1) * view.cols * 2;
    if (cell[0] != ' ' || cell[1] != uint8_t(screen.statusAttr)) return "";
    int first = 0, last = view.cols - 1;
    while (first <= last && cell[first * 2] == ' ')
        first++;
    while (last >= first && cell[last * 2] == ' ')
        last--;
    std::string text;
    for (int c = first; c <= last; c++)
        text += utf8(cp437ToUnicode(cell[c * 2]));
    return text;
}

namespace {

const int EXIT_USAGE = 2;

// The picture file, opened before the run so that a name that cannot be
// written is found at once. A file that was there keeps its contents until
// the picture replaces them; one made here is removed again when the run
// ends without a picture for it.
struct PictureFile {
    std::string path;
    FILE *out = nullptr;
    bool created = false;
    bool regular = false;

    bool open(const std::string &name, std::string *error) {
        path = name;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0) regular = S_ISREG(st.st_mode);
        if (fd >= 0) out = fdopen(fd, "wb");
        if (out == nullptr) {
            *error = name + ": " + std::strerror(errno);
            if (fd >= 0) close(fd);
            if (created) unlink(name.c_str());
            return false;
        }
        return true;
    }
    // Empties a file that was there, for the picture.
    bool truncate() { return !regular || created || ftruncate(fileno(out), 0) == 0; }
    ~PictureFile() {
        if (out == nullptr) return;
        std::fclose(out);
        if (created) unlink(path.c_str());
    }
};

} // namespace

int runHeadless(const Options &options, int16_t (*entry)(), std::string *error) {
    PictureFile picture;
    if (!options.screenshot.empty()) {
        if (pcFont(options.adapter, options.rows, error) == nullptr) return EXIT_USAGE;
        if (!picture.open(options.screenshot, error)) return EXIT_USAGE;
    }

    vpc::MachineConfig config;
    config.adapter = options.adapter;
    config.rows = options.rows;
    config.cols = 80;
    config.breakOn = options.breakOn;

    HeadlessDriver driver(options.keys);
    vpc::powerOn(config, &driver);
    if (!options.when.empty()) driver.watchFor(options.when);
    int status;
    ScreenCopy shot;
    try {
        status = vpc::runProgram(entry);
        shot = driver.atLastKeyWait();
        if (shot.empty()) shot = ScreenCopy::of(vpc::screenView()); // it never waited
    } catch (const KeysRanOut &) {
        status = EXIT_KEYS_RAN_OUT;
        shot = ScreenCopy::of(vpc::screenView());
        std::string text = statusLineText(shot.view());
        std::fprintf(stderr, "keldinst: the keys ran out; the status line %s\n",
                     text.empty() ? "is empty" : ("reads: " + text).c_str());
    }
    vpc::powerOff();
    if (options.screenshot.empty()) return status;
    if (!options.when.empty()) {
        if (!driver.sawText()) {
            std::fprintf(stderr, "keldinst: the screen never showed '%s'\n", options.when.c_str());
            return EXIT_TEXT_NOT_SHOWN;
        }
        shot = driver.whenShown();
    }
    std::string why;
    bool written = picture.truncate();
    if (!written) why = std::strerror(errno);
    written = written && writeScreenshot(shot.view(), picture.out, &why);
    int closed = std::fclose(picture.out);
    picture.out = nullptr;
    if (written && closed != 0) why = std::strerror(errno);
    if (!written || closed != 0) {
        // Half a picture is no picture; a device is left alone.
        if (picture.regular) unlink(picture.path.c_str());
        std::fprintf(stderr, "keldinst: %s: %s\n", picture.path.c_str(), why.c_str());
        return EXIT_USAGE;
    }
    return status;
}

} // namespace frontend
