// Command line parsing and the default drives.
#include "frontend/options.h"

#include <sstream>

namespace frontend {

namespace {

struct AdapterName {
    const char *name;
    vpc::Adapter adapter;
};
const AdapterName adapterNames[] = {
    {"mda", vpc::Adapter::Mda},          {"cga", vpc::Adapter::Cga},
    {"ega", vpc::Adapter::EgaColor},     {"vga", vpc::Adapter::VgaColor},
    {"ega-mono", vpc::Adapter::EgaMono}, {"vga-mono", vpc::Adapter::VgaMono},
};

bool isVga(vpc::Adapter a) {
    return a == vpc::Adapter::VgaColor || a == vpc::Adapter::VgaMono;
}
bool isEga(vpc::Adapter a) {
    return a == vpc::Adapter::EgaColor || a == vpc::Adapter::EgaMono;
}

bool parseDrive(const std::string &option, const std::string &value, vpc::DriveKind kind,
                Options *options, std::string *error) {
    if (value.size() < 3 || value[1] != '=' ||
        !((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'))) {
        *error = option + " wants LETTER=PATH, not '" + value + "'";
        return false;
    }
    char letter = char(value[0] & ~0x20);
    for (const DriveOption &d : options->drives)
        if (d.letter == letter) {
            *error = std::string("drive ") + letter + " is given twice";
            return false;
        }
    options->drives.push_back({letter, value.substr(2), kind});
    return true;
}

// "\040" in a mount table is a space, and so on.
std::string unescapeMountField(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

bool parseOptions(int argc, const char *const *argv, Options *options, std::string *error) {
    *options = Options();
    bool rowsGiven = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string name = arg, value;
        bool hasValue = false;
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        if ((name == "--help" || name == "--version") && hasValue) {
            *error = name + " takes no value";
            return false;
        }
        if (name == "--help" || name == "-h") {
            options->help = true;
        } else if (name == "--version") {
            options->version = true;
        } else if (name == "--drive" || name == "--cdrom") {
            if (!takeValue()) return false;
            vpc::DriveKind kind =
                name == "--drive" ? vpc::DriveKind::FixedDisk : vpc::DriveKind::CdRom;
            if (!parseDrive(name, value, kind, options, error)) return false;
        } else if (name == "--adapter") {
            if (!takeValue()) return false;
            bool known = false;
            for (const AdapterName &a : adapterNames)
                if (value == a.name) {
                    options->adapter = a.adapter;
                    known = true;
                }
            if (!known) {
                *error =
                    "unknown adapter '" + value + "' (mda, cga, ega, vga, ega-mono or vga-mono)";
                return false;
            }
        } else if (name == "--rows") {
            if (!takeValue()) return false;
            if (value != "25" && value != "43" && value != "50") {
                *error = "--rows is 25, 43 or 50, not '" + value + "'";
                return false;
            }
            options->rows = uint16_t(std::stoi(value));
            rowsGiven = true;
        } else if (arg.rfind("-", 0) == 0) {
            *error = "unknown option '" + arg + "' (try --help)";
            return false;
        } else {
            *error = "unexpected argument '" + arg + "' (try --help)";
            return false;
        }
    }
    if (rowsGiven && options->rows == 43 && !isEga(options->adapter) && !isVga(options->adapter)) {
        *error = "43 rows need an EGA or VGA adapter";
        return false;
    }
    if (rowsGiven && options->rows == 50 && !isVga(options->adapter)) {
        *error = "50 rows need a VGA adapter";
        return false;
    }
    return true;
}

std::string usageText() {
    return "Usage: keldinst [--drive L=DIR]... [--cdrom L=PATH]... [--adapter ADAPTER]\n"
           "                [--rows 25|43|50] [--help] [--version]\n"
           "\n"
           "Runs the installer on a virtual PC in this terminal. The installer copies\n"
           "the files of \\KELDINST on the CD-ROM drive into a new directory \\KELD\n"
           "on the hard disk.\n"
           "\n"
           "  --drive L=DIR    drive L is a hard disk: the directory DIR\n"
           "  --cdrom L=PATH   drive L is a read-only CD-ROM drive: the directory PATH;\n"
           "                   a missing or empty directory is a drive with no disc\n"
           "  --adapter A      the video adapter: mda, cga, ega, vga (the default),\n"
           "                   ega-mono or vga-mono\n"
           "  --rows N         text rows: 25 (the default), 43 (EGA, VGA) or 50 (VGA)\n"
           "  --help           this text\n"
           "  --version        the version\n"
           "\n"
           "Without --drive and --cdrom, C is the current directory and every mounted\n"
           "CD or DVD file system (iso9660, udf) is a CD-ROM drive, from D on.\n"
           "\n"
           "Keys are those of a PC keyboard; Ctrl-\\ stands for Ctrl-Break. ESCDELAY\n"
           "(milliseconds, default 25) is how long Esc waits for a key sequence.\n"
           "\n"
           "Exit status: 0 after a successful installation, 255 when it was refused,\n"
           "cancelled or failed, 2 for a wrong command line or no terminal.\n";
}

std::string versionText() {
    return "keldinst 1.0\n";
}

std::vector<std::string> cdMountPoints(const std::string &mountTable) {
    std::vector<std::string> points;
    std::istringstream lines(mountTable);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        if (type == "iso9660" || type == "udf") points.push_back(unescapeMountField(point));
    }
    return points;
}

std::vector<DriveOption> defaultDrives(const std::string &currentDir,
                                       const std::vector<std::string> &cdMounts) {
    std::vector<DriveOption> drives;
    drives.push_back({'C', currentDir, vpc::DriveKind::FixedDisk});
    char letter = 'D';
    for (const std::string &point : cdMounts) {
        if (letter > 'Z') break;
        drives.push_back({letter++, point, vpc::DriveKind::CdRom});
    }
    return drives;
}

} // namespace frontend
