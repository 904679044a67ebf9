// The unattended run.
#include "frontend/headless.h"

#include <cstdio>

#include "frontend/console_font.h"
#include "frontend/exit_status.h"
#include "frontend/glyphs.h"
#include "frontend/picture_file.h"

namespace frontend {

// Gives "" unless the row exists and its first cell is a blank in the status line's attribute,
// which tells a drawn status line from other output. Each cell is a character byte and an
// attribute byte, so row 25 of an 80-column screen starts at byte 24 * 80 * 2 = 3840.
std::string statusLineText(const vpc::ScreenView &view, vpc::StatusLine line) {
    if (line.row < 1 || line.row > view.rows) return "";
    const uint8_t *cell = view.cells + size_t(line.row - 1) * view.cols * 2;
    if (cell[0] != ' ' || cell[1] != line.attr) return "";
    int first = 0, last = view.cols - 1;
    // On a row of blanks first ends up past last, so the second loop and the copying loop do
    // nothing and the text is empty.
    while (first <= last && cell[first * 2] == ' ')
        first++;
    while (last >= first && cell[last * 2] == ' ')
        last--;
    std::string text;
    for (int c = first; c <= last; c++)
        text += utf8(cp437ToUnicode(cell[c * 2]));
    return text;
}

int runHeadless(const Options &options, int16_t (*entry)(), std::string *error) {
    PictureFile picture;
    // The font and the file are settled before power-on, so a picture that cannot be made ends the
    // run before entry starts.
    if (!options.screenshot.empty()) {
        if (pcFont(options.adapter, options.rows, error) == nullptr) return EXIT_USAGE;
        if (!picture.open(options.screenshot, error)) return EXIT_USAGE;
    }

    vpc::MachineConfig config;
    config.adapter = options.adapter;
    config.rows = options.rows;
    config.cols = 80;
    config.breakOn = options.breakOn;
    config.startTicks = options.startTicks;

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
        std::string text = statusLineText(shot.view(), vpc::statusLine());
        std::fprintf(stderr, "keldinst: the keys ran out; the status line %s\n",
                     text.empty() ? "is empty" : ("reads: " + text).c_str());
    }
    vpc::powerOff();
    if (options.screenshot.empty()) return status;
    // The screen that showed the text replaces the one chosen above. If it never came,
    // EXIT_TEXT_NOT_SHOWN overrides the program's own status and picture.write is not reached.
    if (!options.when.empty()) {
        if (!driver.sawText()) {
            std::fprintf(stderr, "keldinst: the screen never showed '%s'\n", options.when.c_str());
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
