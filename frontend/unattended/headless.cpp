// The unattended run.
#include "frontend/unattended/headless.h"

#include <cstdio>

#include "frontend/pictures/console_font.h"
#include "frontend/pictures/picture_file.h"
#include "frontend/process/exit_status.h"
#include "frontend/terminal/glyphs.h"
#include "platform/pc/pc.h"

namespace frontend {

std::string statusLineText(const vpc::ScreenView &view, vpc::StatusLine line) {
    if (line.row < 1 || line.row > view.rows) return "";
    // Rows count from 1 and a cell is two bytes, character then attribute: row 25 of an 80-column
    // screen starts at byte 24 * 80 * 2 = 3840.
    const uint8_t *cell = view.cells + size_t(line.row - 1) * view.cols * 2;
    if (cell[0] != ' ' || cell[1] != line.attr) return "";
    int first = 0, last = view.cols - 1;
    // On an all-blank row first ends one past last, so the second loop and the copying do nothing
    // and the text is empty.
    while (first <= last && cell[first * 2] == ' ')
        first++;
    while (last >= first && cell[last * 2] == ' ')
        last--;
    std::string text;
    for (int c = first; c <= last; c++)
        text += utf8(cp437ToUnicode(cell[c * 2]));
    return text;
}

int runHeadless(const vpc::MachineConfig &config, const HeadlessRun &run, int16_t (*entry)(),
                std::string *error) {
    PictureFile picture;
    if (!run.screenshot.empty()) {
        if (pcFont(config.adapter, config.rows, error) == nullptr) return EXIT_USAGE;
        if (!picture.open(run.screenshot, error)) return EXIT_USAGE;
    }

    HeadlessDriver driver(run.keys);
    vpc::powerOn(config, &driver);
    // Until the text is found, each clock read with a watch set looks at vpc::screenView(), so the
    // watch starts after powerOn.
    if (!run.when.empty()) driver.watchFor(run.when);
    int status;
    ScreenCopy shot;
    try {
        status = vpc::runProgram(entry);
        // The driver copied this screen just before it handed over the last key, so it doesn't
        // show what that key changed.
        shot = driver.atLastKeyWait();
        // KeysRanOut is thrown in the driver's waitInput and unwinds through the program to here.
        if (shot.empty()) shot = ScreenCopy::of(vpc::screenView()); // it never waited
    } catch (const KeysRanOut &) {
        status = EXIT_KEYS_RAN_OUT;
        shot = ScreenCopy::of(vpc::screenView());
        std::string text = statusLineText(shot.view(), vpc::statusLine());
        std::fprintf(stderr, "keldinst: the keys ran out; the status line %s\n",
                     text.empty() ? "is empty" : ("reads: " + text).c_str());
    }
    vpc::powerOff();
    // Without a picture file, run.when has no effect on the status.
    if (run.screenshot.empty()) return status;
    if (!run.when.empty()) {
        if (!driver.sawText()) {
            std::fprintf(stderr, "keldinst: the screen never showed '%s'\n", run.when.c_str());
            // This replaces the program's own status, even EXIT_KEYS_RAN_OUT.
            return EXIT_TEXT_NOT_SHOWN;
        }
        shot = driver.whenShown();
    }
    std::string why;
    if (!picture.write(shot.view(), &why)) {
        std::fprintf(stderr, "keldinst: %s\n", why.c_str());
        return EXIT_PICTURE_NOT_WRITTEN;
    }
    return status;
}

} // namespace frontend
