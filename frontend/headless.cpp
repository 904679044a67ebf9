// The unattended run.
#include "frontend/headless.h"

#include <cstdio>

#include "frontend/glyphs.h"
#include "screen/screen.h"

namespace frontend {

std::string statusLineText(const vpc::ScreenView &view) {
    if (statusRow < 1 || statusRow > view.rows) return "";
    const uint8_t *cell = view.cells + size_t(statusRow - 1) * view.cols * 2;
    if (cell[0] != ' ' || cell[1] != uint8_t(statusAttr)) return "";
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

int runHeadless(const Options &options, int16_t (*entry)()) {
    vpc::MachineConfig config;
    config.adapter = options.adapter;
    config.rows = options.rows;
    config.cols = 80;

    HeadlessDriver driver(options.keys);
    vpc::powerOn(config, &driver);
    int status;
    try {
        status = vpc::runProgram(entry);
    } catch (const KeysRanOut &) {
        status = EXIT_KEYS_RAN_OUT;
        std::string text = statusLineText(vpc::screenView());
        std::fprintf(stderr, "keldinst: the keys ran out; the status line %s\n",
                     text.empty() ? "is empty" : ("reads: " + text).c_str());
    }
    vpc::powerOff();
    return status;
}

} // namespace frontend
