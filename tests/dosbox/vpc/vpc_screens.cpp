// vpc_screens: the installer on the virtual PC with a list of keys, printing
// the screen each time the program waits for a key, for the comparison with
// the same keys in DOSBox.
//
//   vpc_screens --cdrom D=DIR --drive C=DIR [--adapter cga|hercules|vga] [--heap BYTES]
//               [--full-after N] KEY...
//
// --full-after N: the hard disk is full from the Nth write on (each write
// then stores nothing), as a small disk in DOSBox.
// A KEY is a character (typed unshifted, as a plain key press) or the name
// of a key: Enter, Esc, Backspace, Left, Right, Home, End, Delete. Prints one JSON object: the
// screens (4000 bytes of cells each, in hex, and the cursor), the exit status, and whether the keys
// ran out before the program ended.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/faults.h"
#include "platform/pc/pc.h"

namespace {

struct NamedKey {
    const char *name;
    uint16_t word;
};
const NamedKey NAMED_KEYS[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Backspace", 0x0E08}, {"Left", 0x4B00},
    {"Right", 0x4D00}, {"Home", 0x4700}, {"End", 0x4F00},       {"Delete", 0x5300},
};

struct KeysRanOut {};

class ScriptDriver : public vpc::Driver {
  public:
    std::vector<uint16_t> keys;
    std::vector<std::string> screens;
    size_t next = 0;
    uint64_t now = 0;

    uint64_t nowNs() override { return now; }
    void present(const vpc::ScreenView &) override {}
    void sound(uint32_t) override {}
    void waitInput(uint64_t deadlineNs, vpc::WaitReason reason) override {
        if (reason == vpc::WaitReason::Time) {
            if (now < deadlineNs) now = deadlineNs;
            return;
        }
        screens.push_back(screen());
        if (next == keys.size()) throw KeysRanOut{};
        vpc::pressKey(keys[next++]);
    }

    // The screen as a JSON object: cells, and the cursor as row, column
    // (from 0), first and last scan line, or null when hidden.
    static std::string screen() {
        vpc::ScreenView v = vpc::screenView();
        char cursor[64] = "null";
        if (v.cursorVisible)
            std::snprintf(cursor, sizeof cursor, "[%d, %d, %d, %d]", v.cursorRow, v.cursorCol,
                          v.cursorShape >> 8 & 0x1F, v.cursorShape & 0x1F);
        return "{\"cursor\": " + std::string(cursor) + ", \"cells\": \"" + cells() + "\"}";
    }

    static std::string cells() {
        vpc::ScreenView v = vpc::screenView();
        static const char hex[] = "0123456789abcdef";
        std::string s;
        for (int i = 0; i < v.rows * v.cols * 2; i++) {
            s += hex[v.cells[i] >> 4];
            s += hex[v.cells[i] & 15];
        }
        return s;
    }
};

bool mapOption(const std::string &value, vpc::DriveKind kind) {
    std::string error;
    if (value.size() < 3 || value[1] != '=') return false;
    if (vpc::mapDrive(value[0], value.substr(2), kind, &error)) return true;
    std::fprintf(stderr, "vpc_screens: %s\n", error.c_str());
    return false;
}

// The adapters DOSBox's machine types stand for.
bool adapterOption(const std::string &value, vpc::Adapter *adapter) {
    if (value == "cga")
        *adapter = vpc::Adapter::Cga;
    else if (value == "hercules")
        *adapter = vpc::Adapter::Mda;
    else if (value == "vga")
        *adapter = vpc::Adapter::VgaColor;
    else
        return false;
    return true;
}

uint16_t keyWord(const std::string &name) {
    for (const NamedKey &k : NAMED_KEYS)
        if (name == k.name) return k.word;
    if (name.size() == 1) return vpc::keyWordForChar(name[0]);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    ScriptDriver driver;
    vpc::MachineConfig config;
    config.startTicks = 0x0A0000;
    int fullAfter = 0;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool ok = true;
        if (arg == "--cdrom" && i + 1 < argc)
            ok = mapOption(argv[++i], vpc::DriveKind::CdRom);
        else if (arg == "--drive" && i + 1 < argc)
            ok = mapOption(argv[++i], vpc::DriveKind::FixedDisk);
        else if (arg == "--full-after" && i + 1 < argc)
            fullAfter = int(std::strtol(argv[++i], nullptr, 0));
        else if (arg == "--adapter" && i + 1 < argc)
            ok = adapterOption(argv[++i], &config.adapter);
        else if (arg == "--heap" && i + 1 < argc)
            config.heapBytes = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else if (uint16_t w = keyWord(arg))
            driver.keys.push_back(w);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "vpc_screens: cannot use %s\n", arg.c_str());
            return 2;
        }
    }
    vpc::setStartDrive('C');
    vpc::powerOn(config, &driver);
    if (fullAfter > 0)
        vpc::injectFault(vpc::FaultOp::Write, fullAfter, vpc::FaultKind::DiskFull, 1 << 20, 'C');
    int status = -1;
    bool ranOut = false;
    try {
        status = vpc::runProgram(installerMain);
    } catch (const KeysRanOut &) {
        ranOut = true;
    }
    driver.screens.push_back(ScriptDriver::screen());
    vpc::powerOff();
    std::printf("{\"status\": %d, \"keysRanOut\": %s, \"screens\": [", status,
                ranOut ? "true" : "false");
    for (size_t i = 0; i < driver.screens.size(); i++)
        std::printf("%s%s", i ? ", " : "", driver.screens[i].c_str());
    std::printf("]}\n");
    return 0;
}
