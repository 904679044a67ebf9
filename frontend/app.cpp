// keldinst's main line.
#include "frontend/app.h"

#include "frontend/terminal/final_screen.h"

#include <langinfo.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "frontend/options.h"
#include "frontend/process/exit_status.h"
#include "frontend/terminal/termcaps.h"
#include "frontend/terminal/terminal.h"
#include "frontend/terminal/terminal_driver.h"
#include "frontend/unattended/headless.h"
#include "platform/dosfs/drives.h"
#include "platform/pc/pc.h"

namespace frontend {

namespace {

int fail(const std::string &message) {
    std::fprintf(stderr, "keldinst: %s\n", message.c_str());
    return EXIT_USAGE;
}

std::string currentDirectory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool mapDrives(const Options &options, std::string *error) {
    std::vector<DriveOption> drives = options.drives;
    if (drives.empty()) {
        drives = defaultDrives(currentDirectory(), cdMountPoints("/proc/self/mounts"),
                               unmountedDevices("/proc/self/mounts", cdDrivesWithDataDiscs()));
        // Without a CD-ROM drive an installation could only fail.
        if (drives.size() == 1) {
            *error = "no CD-ROM drive found; name one with --cdrom D=DIR|IMAGE|DEVICE";
            return false;
        }
    }
    vpc::unmapAllDrives();
    for (const DriveOption &d : drives) {
        std::string why;
        if (!vpc::mapDrive(d.letter, d.path, d.kind, &why)) {
            *error = std::string("drive ") + d.letter + ": " + why;
            return false;
        }
    }
    return true;
}

// Whether the user's locale is UTF-8. The program itself goes on in the C
// locale, so that nothing of the virtual PC changes with it.
bool localeIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    bool utf8 =
        codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

// The bytes that take over the terminal, and those that give it back as
// it was.
std::string enterSequence(const TermCaps &caps) {
    return caps.smcup + caps.enacs + caps.sgr0 + caps.clear + caps.civis + caps.cursorStyleQuery();
}
std::string leaveSequence(const TermCaps &caps) {
    // The cursor style is put back only if the program changed it; the
    // TerminalDriver does that.
    std::string s = caps.rmacs + caps.sgr0 + caps.showCursorOnly();
    // Without an alternate screen, the installer's screen is cleared.
    s += caps.rmcup.empty() ? caps.clear : caps.rmcup;
    return s;
}

// Writes text to standard output. A write that fails (a full disk, a
// closed output) gives one line of error and status 2, as the core
// utilities do.
int printText(const std::string &text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "keldinst: write error: %s\n", std::strerror(errno));
    return EXIT_USAGE;
}

int run(int argc, const char *const *argv, int16_t (*entry)()) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) return fail(error);
    if (options.help) return printText(usageText());
    if (options.version) return printText(versionText());
    if (!mapDrives(options, &error)) return fail(error);
    // SIGXFSZ is ignored in either kind of run, so a write past the
    // file-size limit fails with EFBIG instead of ending the program. The
    // DOS service reports that as a full disk, and the installer says so.
    std::signal(SIGXFSZ, SIG_IGN);
    vpc::MachineConfig config;
    config.adapter = options.adapter;
    config.rows = options.rows;
    config.cols = 80;
    config.breakOn = options.breakOn;
    config.startTicks = options.startTicks;
    if (options.headless) {
        terminal::catchEndingSignals();
        int status =
            runHeadless(config, {options.keys, options.screenshot, options.when}, entry, &error);
        return error.empty() ? status : fail(error);
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return fail("standard input and output must be a terminal");
    bool utf8 = localeIsUtf8();
    TermCaps caps;
    if (!TermCaps::load(std::getenv("TERM"), &caps, &error)) return fail(error);

    std::fflush(stdout);
    if (!terminal::enter(STDIN_FILENO, STDOUT_FILENO, enterSequence(caps), leaveSequence(caps),
                         &error))
        return fail(error);
    int status;
    std::string lastScreen;
    try {
        TerminalDriver driver(caps, utf8, STDIN_FILENO, escDelayFromEnvironment());
        vpc::powerOn(config, &driver);
        driver.takeTypedAhead();
        status = vpc::runProgram(entry);
        lastScreen = finalScreenText(vpc::screenView(), utf8);
        vpc::powerOff();
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        terminal::leave();
        std::fprintf(stderr, "keldinst: internal error: %s\n", e.what());
        return 255;
    }
    terminal::leave();
    // What the program left on its screen stays in view, as at a DOS prompt.
    std::fputs(lastScreen.c_str(), stdout);
    std::fflush(stdout);
    return status;
}

} // namespace

int runApp(int argc, const char *const *argv, int16_t (*entry)()) {
    // Memory that runs out anywhere (a huge directory listing) ends the
    // run with one line, the terminal put back first.
    try {
        return run(argc, argv, entry);
    } catch (const std::bad_alloc &) {
        terminal::leave();
        std::fputs("keldinst: out of memory\n", stderr);
        return EXIT_OUT_OF_MEMORY;
    }
}

} // namespace frontend
