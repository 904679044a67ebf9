// Command line parsing and the default drives.
#include "frontend/options.h"

#include <fcntl.h>
#include <getopt.h>
#include <linux/cdrom.h>
#include <mntent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "frontend/unattended/key_names.h"
#include "platform/host/adapters.h"

namespace frontend {

namespace {

// The names of --adapter in the table's order, as "mda, cga, ... or
// vga-mono". With markDefault, the default's name is followed by " (the
// default)".
std::string adapterNameList(bool markDefault) {
    std::vector<std::string> names;
    for (const vpc::AdapterInfo &a : vpc::ADAPTERS) {
        // Table entries without a name cannot be chosen with --adapter, so they are left out of
        // the help and of the error message.
        if (a.name == nullptr) continue;
        std::string name = a.name;
        // The default is read from a fresh Options, so the help follows a change of the default
        // there.
        if (markDefault && a.adapter == Options().adapter) name += " (the default)";
        names.push_back(name);
    }
    std::string list;
    // The separator goes before each name but the first: " or " before the last, ", " before the
    // others. Testing i == 0 first keeps a list of one name free of any separator.
    for (size_t i = 0; i < names.size(); i++)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

// An option's lines of the usage text: the option, then its text starting
// at the text column, wrapped in lines of at most 79 characters.
std::string optionHelp(const std::string &option, const std::string &text) {
    // The column matches the handwritten lines of usageText, whose texts start after 19
    // characters.
    const size_t column = 19, width = 79;
    std::string lines, line = "  " + option;
    // resize pads a short option but would also cut a long one, so the option and its indent of
    // two must stay below 19 characters. "  --adapter A" has 13 and gets six blanks.
    line.resize(column, ' ');
    bool wordsOnLine = false;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // The 1 is the blank before the word. A line of 70 characters still takes a word of 8 (79
        // in all), while one of 9 starts a new line. A word too long for any line is not split:
        // the first word of a line goes in without this test.
        if (wordsOnLine && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line = std::string(column, ' ');
            wordsOnLine = false;
        }
        line += (wordsOnLine ? " " : "") + word;
        wordsOnLine = true;
    }
    return lines + line + "\n";
}

// Serves both --drive and --cdrom, which differ only in kind and in the option name shown in the
// error. Only the form is checked here; whether the path can be used shows when app.cpp maps the
// drive.
bool parseDrive(const std::string &option, const std::string &value, vpc::DriveKind kind,
                Options *options, std::string *error) {
    // The size test comes first because value[1] is read next. It also asks for at least one
    // character of path, so "D=" is refused.
    if (value.size() < 3 || value[1] != '=' ||
        !((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'))) {
        *error = option + " wants LETTER=PATH, not '" + value + "'";
        return false;
    }
    // Clearing bit 20h turns a lower-case ASCII letter into its capital: 'd' (64h) becomes 'D'
    // (44h). This holds only because the test above let nothing but letters through.
    char letter = char(value[0] & ~0x20);
    // Both kinds of drive share this list, so --drive D=... and --cdrom D=... clash as well, and
    // so do d and D.
    for (const DriveOption &d : options->drives)
        if (d.letter == letter) {
            *error = std::string("drive ") + letter + " is given twice";
            return false;
        }
    options->drives.push_back({letter, value.substr(2), kind});
    return true;
}

// The long options; the short option for each is its val where it has one.
enum OptionId {
    OPT_HELP = 'h',
    // Ids from 256 up lie outside the range of a character, so an unknown short option that
    // getopt_long reports in optopt cannot be mistaken for a long-only one.
    OPT_VERSION = 256,
    OPT_DRIVE,
    OPT_CDROM,
    OPT_ADAPTER,
    OPT_ROWS,
    OPT_KEYS,
    OPT_SCREENSHOT,
    OPT_WHEN,
    OPT_BREAK,
    OPT_TIME,
};
// The null flag in each entry makes getopt_long return the entry's val, which the switch in
// parseOptions handles. The zero entry at the end stops both getopt_long and optionById, so new
// options go before it.
const struct option longOptions[] = {
    {"drive", required_argument, nullptr, OPT_DRIVE},
    {"cdrom", required_argument, nullptr, OPT_CDROM},
    {"adapter", required_argument, nullptr, OPT_ADAPTER},
    {"rows", required_argument, nullptr, OPT_ROWS},
    {"keys", required_argument, nullptr, OPT_KEYS},
    {"screenshot", required_argument, nullptr, OPT_SCREENSHOT},
    {"when", required_argument, nullptr, OPT_WHEN},
    {"break", required_argument, nullptr, OPT_BREAK},
    {"time", required_argument, nullptr, OPT_TIME},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};
// '+' makes options end at the first operand, so errors come in the order
// of the command line; ':' has missing values reported here.
const char shortOptions[] = "+:h";

// Gives nullptr for an id that is not in the table, such as the character of an unknown short
// option; callers test for it.
const struct option *optionById(int id) {
    for (const struct option *o = longOptions; o->name; o++)
        if (o->val == id) return o;
    return nullptr;
}

// What getopt_long refused: a long option it does not know (code 0, the
// word just read), one that takes no value but was given "=value", or a
// short option it does not know (code, perhaps inside a word "-xh" that
// it has not read to the end).
std::string refusal(const char *word, int code) {
    std::string w = word;
    if (code == 0) return "unknown option '" + w + "' (try --help)";
    const struct option *o = optionById(code);
    // For "--help=x" getopt_long leaves the option's val, 'h', in optopt, so the option is found
    // by id and named in full, even if the user shortened it. The tests on the word keep other
    // refusals out of this branch.
    if (o && o->has_arg == no_argument && w.rfind("--", 0) == 0 && w.find('=') != std::string::npos)
        return std::string("--") + o->name + " takes no value";
    return std::string("unknown option '-") + char(code) + "' (try --help)";
}

// An unknown name leaves the adapter as it was and lists the accepted ones. Whether the adapter
// can show the wanted rows is checked in parseOptions after the last option, since --rows may come
// later.
bool setAdapter(const std::string &value, Options *options, std::string *error) {
    if (const vpc::AdapterInfo *a = vpc::adapterNamed(value.c_str())) {
        options->adapter = a->adapter;
        return true;
    }
    *error = "unknown adapter '" + value + "' (" + adapterNameList(false) + ")";
    return false;
}

bool setRows(const std::string &value, Options *options, std::string *error) {
    // Comparing the text itself lets only these three spellings through, so "025" or "50x" is
    // refused and std::stoi below cannot throw.
    if (value != "25" && value != "43" && value != "50") {
        *error = "--rows is 25, 43 or 50, not '" + value + "'";
        return false;
    }
    options->rows = uint16_t(std::stoi(value));
    return true;
}

bool setKeys(const std::string &value, Options *options, std::string *error) {
    // headless is set only here, so it also serves as the mark that --keys was seen. A second list
    // is refused, not appended.
    if (options->headless) {
        *error = "--keys is given twice";
        return false;
    }
    options->headless = true;
    return parseKeyNames(value, &options->keys, error);
}

bool setScreenshot(const std::string &value, Options *options, std::string *error) {
    // "--screenshot=" arrives here with an empty value; getopt_long reports only an absent value
    // as missing. An empty name must not be stored, because elsewhere an empty screenshot means
    // that the option was not given.
    if (value.empty()) {
        *error = "--screenshot needs a file name";
        return false;
    }
    options->screenshot = value;
    return true;
}

// The text is looked for in the screen's characters, one row at a time.
bool setWhen(const std::string &value, Options *options, std::string *error) {
    if (value.empty()) {
        *error = "--when needs a text";
        return false;
    }
    for (char c : value)
        if (c < 0x20 || c > 0x7E) {
            *error = "--when takes printable ASCII text, not '" + value + "'";
            return false;
        }
    options->when = value;
    return true;
}

// DOS's break state at the start, as BREAK=ON or OFF in CONFIG.SYS sets it.
bool setBreak(const std::string &value, Options *options, std::string *error) {
    if (value != "on" && value != "off") {
        *error = "--break is on or off, not '" + value + "'";
        return false;
    }
    options->breakOn = value == "on";
    return true;
}

// The time of day the PC's clock starts at, as the BIOS counts it: timer
// ticks since midnight, 1800B0h of them a day.
bool setTime(const std::string &value, Options *options, std::string *error) {
    auto digit = [&](size_t i) { return value[i] >= '0' && value[i] <= '9'; };
    int hour = -1, minute = -1;
    // The size is tested before any character is read, and both hour digits are required, so
    // "9:05" is refused and "09:05" taken. Any other form leaves hour at -1, which the range test
    // below turns into the error.
    if (value.size() == 5 && value[2] == ':' && digit(0) && digit(1) && digit(3) && digit(4)) {
        hour = (value[0] - '0') * 10 + (value[1] - '0');
        minute = (value[3] - '0') * 10 + (value[4] - '0');
    }
    if (hour < 0 || hour > 23 || minute > 59) {
        *error = "--time is HH:MM, from 00:00 to 23:59, not '" + value + "'";
        return false;
    }
    // The product is formed in 64 bits, since it exceeds 32 bits for most times of day, and
    // divided last to keep precision. 12:00 is 43200 seconds and gives 786520 ticks, half a day's
    // count; 23:59 gives 1571947, still below the 1573040 of a full day.
    options->startTicks = int64_t(hour * 3600 + minute * 60) * 0x1800B0 / 86400;
    return true;
}

} // namespace

// Reads the options in order and stops at the first error, then checks the rules that join several
// options, so their order on the command line does not matter there. On false, error holds the
// message and options may be partly filled. --help does not end the loop: a wrong option after it
// still fails the parse.
bool parseOptions(int argc, const char *const *argv, Options *options, std::string *error) {
    *options = Options();
    bool rowsGiven = false;
    // getopt_long does not write to argv when it does not permute ('+').
    char *const *args = const_cast<char *const *>(argv);
    optind = 0; // a full restart, for a second parse in the same process
    // getopt_long prints nothing itself; each message goes back through error, and app.cpp prints
    // it with the program's name.
    opterr = 0;
    for (;;) {
        int longIndex = -1;
        int id = getopt_long(argc, args, shortOptions, longOptions, &longIndex);
        if (id == -1) break;
        // optind already points past a refused long option, so the word before it is the one to
        // quote. For a short option refusal goes by optopt instead.
        if (id == '?') {
            *error = refusal(argv[optind - 1], optopt);
            return false;
        }
        if (id == ':') {
            const struct option *o = optionById(optopt);
            *error = std::string("--") + (o ? o->name : "?") + " needs a value";
            return false;
        }
        // optarg is null for options that take no value, and a std::string must not be built from
        // a null pointer.
        std::string value = optarg ? optarg : "";
        bool ok = true;
        switch (id) {
        case OPT_HELP:
            options->help = true;
            break;
        case OPT_VERSION:
            options->version = true;
            break;
        case OPT_DRIVE:
            ok = parseDrive("--drive", value, vpc::DriveKind::FixedDisk, options, error);
            break;
        case OPT_CDROM:
            ok = parseDrive("--cdrom", value, vpc::DriveKind::CdRom, options, error);
            break;
        case OPT_ADAPTER:
            ok = setAdapter(value, options, error);
            break;
        case OPT_KEYS:
            ok = setKeys(value, options, error);
            break;
        case OPT_SCREENSHOT:
            ok = setScreenshot(value, options, error);
            break;
        case OPT_WHEN:
            ok = setWhen(value, options, error);
            break;
        case OPT_BREAK:
            ok = setBreak(value, options, error);
            break;
        case OPT_TIME:
            ok = setTime(value, options, error);
            break;
        case OPT_ROWS:
            ok = setRows(value, options, error);
            rowsGiven = true;
            break;
        }
        if (!ok) return false;
    }
    if (optind < argc) {
        *error = std::string("unexpected argument '") + argv[optind] + "' (try --help)";
        return false;
    }
    // Only rows the user asked for are tested against the adapter, and only now that the last
    // --adapter is known: "--rows 50 --adapter vga" and the reverse order are judged alike.
    if (rowsGiven && options->rows > vpc::adapterInfo(options->adapter).maxRows) {
        *error = options->rows == 43 ? "43 rows need an EGA or VGA adapter"
                                     : "50 rows need a VGA adapter";
        return false;
    }
    if (!options->screenshot.empty() && !options->headless) {
        *error = "--screenshot needs --keys (in the terminal, Ctrl-F12 takes a screenshot)";
        return false;
    }
    // Together with the test above this makes --when depend on --keys too, so runHeadless can
    // ignore the text when there is no picture to write.
    if (!options->when.empty() && options->screenshot.empty()) {
        *error = "--when needs --screenshot";
        return false;
    }
    return true;
}

// The adapter entry is built from the adapter table by optionHelp; the rest is fixed text, wrapped
// by hand to the same column. A change to an option, its default or an exit status has to be made
// here as well.
std::string usageText() {
    return "Usage: keldinst [--drive L=DIR]... [--cdrom L=PATH]... [--adapter ADAPTER]\n"
           "                [--rows 25|43|50] [--break on|off] [--time HH:MM]\n"
           "                [--keys KEYS [--screenshot FILE.png [--when TEXT]]]\n"
           "                [--help] [--version]\n"
           "\n"
           "Runs the installer on a virtual PC in this terminal. The installer copies\n"
           "the files of \\KELDINST on the CD-ROM drive into a new directory \\KELD\n"
           "on the hard disk.\n"
           "\n"
           "  --drive L=DIR    drive L is a hard disk: the directory DIR\n"
           "  --cdrom L=PATH   drive L is a read-only CD-ROM drive: the directory PATH,\n"
           "                   the CD image PATH (ISO, BIN/CUE, TOC or NRG) or the\n"
           "                   drive PATH (/dev/sr0, read without mounting it); a\n"
           "                   missing or empty one is a drive with no disc\n" +
           optionHelp("--adapter A", "the video adapter: " + adapterNameList(true)) +
           "  --rows N         text rows: 25 (the default), 43 (EGA, VGA) or 50 (VGA)\n"
           "  --break on|off   DOS's break state at the start (BREAK in CONFIG.SYS):\n"
           "                   on, DOS looks for Ctrl-C at every call; off (the default)\n"
           "  --time HH:MM     the time of day the PC's clock starts at (the default:\n"
           "                   the host's local time)\n"
           "  --keys KEYS      run unattended, without a terminal: KEYS, separated by\n"
           "                   commas, answer the installer's key waits in turn\n"
           "                   (a letter or digit, Enter, Esc, Tab, Space, Backspace,\n"
           "                   Del, Ins, Home, End, Left, Right, Up, Down, F1-F10,\n"
           "                   Ctrl-Break); exit status 3 when they run out\n"
           "  --screenshot F   with --keys: write the screen to the PNG file F as it\n"
           "                   stood when the keys ran out, or at the last key wait\n"
           "  --when TEXT      write it instead when the screen first shows TEXT\n"
           "                   (exit status 4 when it never does)\n"
           "  --help           this text\n"
           "  --version        the version\n"
           "\n"
           "Without --drive and --cdrom, C is the current directory and every mounted\n"
           "CD or DVD file system (iso9660, udf) is a CD-ROM drive, from D on, then\n"
           "every drive (/dev/sr0, ...) with a data disc that is not mounted; with\n"
           "none, keldinst stops with status 2.\n"
           "\n"
           "Keys are those of a PC keyboard; Ctrl-\\ stands for Ctrl-Break; Ctrl-F12\n"
           "writes the screen to the next free keldinst-N.png here. ESCDELAY\n"
           "(milliseconds, default 25) is how long Esc waits for a key sequence.\n"
           "\n"
           "Exit status: 0 after a successful installation, 255 when it was refused,\n"
           "cancelled or failed, 2 for a wrong command line or no terminal, 3 when\n"
           "the keys of --keys ran out, 4 when the screen never showed the text of\n"
           "--when, 5 when the picture could not be written (a file that was there\n"
           "keeps what it held), 6 when memory ran out, 128+n when signal n ended it.\n";
}

std::string versionText() {
    // KELD_VERSION has to be a string literal, because it is joined to its neighbours by standing
    // next to them.
    return "keldinst " KELD_VERSION "\n";
}

std::vector<std::string> cdMountPoints(const char *mountTable) {
    std::vector<std::string> points;
    FILE *table = setmntent(mountTable, "r");
    // A table that cannot be opened counts as one without CDs, and defaultDrives then goes by the
    // devices alone.
    if (table == nullptr) return points;
    struct mntent entry;
    char buf[4096];
    while (getmntent_r(table, &entry, buf, sizeof buf))
        if (std::strcmp(entry.mnt_type, "iso9660") == 0 || std::strcmp(entry.mnt_type, "udf") == 0)
            points.push_back(entry.mnt_dir);
    endmntent(table);
    return points;
}

namespace {

// Whether a and b name the same device node: the same path, or two names
// (a link such as /dev/cdrom) of one device.
bool sameDevice(const std::string &a, const std::string &b) {
    if (a == b) return true;
    struct stat sa, sb;
    // stat follows links, so /dev/cdrom is compared as the device it leads to. Sources that are no
    // path, such as "tmpfs", normally fail here and so match nothing.
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    // Block and character devices are numbered separately, so equal st_rdev values mean one device
    // only when both nodes are of the same type. For ordinary files st_rdev says nothing, hence
    // the test for a device.
    bool devices = (S_ISBLK(sa.st_mode) || S_ISCHR(sa.st_mode)) &&
                   (sa.st_mode & S_IFMT) == (sb.st_mode & S_IFMT);
    return devices && sa.st_rdev == sb.st_rdev;
}

// Whether the drive at path reports a disc with a data track, without
// waiting for it (a drive whose tray is open answers at once).
bool holdsDataDisc(const std::string &path) {
    // O_NONBLOCK lets the open succeed on a drive without a disc, so that its status can be asked.
    // A node that is absent or may not be read counts as no data disc.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool data = false;
    if (ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK) {
        // The kind of disc is asked only once the drive reports one ready. A pure audio disc gives
        // none of these values and is passed over, while a mixed one counts for its data track.
        int disc = ioctl(fd, CDROM_DISC_STATUS, 0);
        data = disc == CDS_DATA_1 || disc == CDS_DATA_2 || disc == CDS_XA_2_1 ||
               disc == CDS_XA_2_2 || disc == CDS_MIXED;
    }
    close(fd);
    return data;
}

} // namespace

// Keeps a disc from getting two drive letters: one for its mount point, from cdMountPoints, and
// one for its device. With /dev/sr0 mounted, {/dev/sr0, /dev/sr1} gives {/dev/sr1}. The order of
// devices is kept, and if the table cannot be opened all of them are returned.
std::vector<std::string> unmountedDevices(const char *mountTable,
                                          const std::vector<std::string> &devices) {
    std::vector<std::string> mounted;
    if (FILE *table = setmntent(mountTable, "r")) {
        struct mntent entry;
        char buf[4096];
        while (getmntent_r(table, &entry, buf, sizeof buf))
            mounted.push_back(entry.mnt_fsname);
        endmntent(table);
    }
    std::vector<std::string> free;
    for (const std::string &device : devices) {
        bool isMounted = false;
        for (const std::string &source : mounted)
            isMounted = isMounted || sameDevice(device, source);
        if (!isMounted) free.push_back(device);
    }
    return free;
}

std::vector<std::string> cdDrivesWithDataDiscs() {
    std::vector<std::string> drives;
    // Tries /dev/sr0 to /dev/sr7. A number without a usable drive is skipped and does not end the
    // search, since the numbers can have gaps.
    for (int n = 0; n < 8; n++) {
        std::string path = "/dev/sr" + std::to_string(n);
        if (holdsDataDisc(path)) drives.push_back(path);
    }
    return drives;
}

std::vector<DriveOption> defaultDrives(const std::string &currentDir,
                                       const std::vector<std::string> &cdMounts,
                                       const std::vector<std::string> &cdDevices) {
    std::vector<DriveOption> drives;
    drives.push_back({'C', currentDir, vpc::DriveKind::FixedDisk});
    char letter = 'D';
    for (const std::vector<std::string> *list : {&cdMounts, &cdDevices})
        for (const std::string &path : *list) {
            // Letters end at Z, which leaves room for 23 CD-ROM drives from D on; further ones are
            // dropped without an error.
            if (letter > 'Z') return drives;
            drives.push_back({letter++, path, vpc::DriveKind::CdRom});
        }
    return drives;
}

} // namespace frontend
