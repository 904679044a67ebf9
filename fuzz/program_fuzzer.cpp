// The whole installer under libFuzzer: each input builds a CD-ROM and a
// hard disk over host directories, boots the virtual PC, and runs the
// program from installerMain to its exit with the input's keys, pauses
// and disk faults. Checked on every run, besides the sanitizers and the
// dialog checks of dialog_watch.cpp:
//   - the exit status is 0 or 255, and the program ends;
//   - nothing changed on the host but a \KELD the run created itself;
//   - every file in that \KELD is a normal file of \KELDINST, its bytes a
//     prefix of the source's; after status 0, \KELD holds exactly the
//     normal files of \KELDINST, byte for byte;
//   - without faults, the current drive and directory are as at the start;
//   - no file descriptor stays open and no dialog is left open;
//   - with KELD_FUZZ_REPEAT set, a second run of the input shows the same
//     screens at the same times and ends the same (no state survives a
//     run).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/dialog_watch.h"
#include "fuzz/program_case.h"
#include "fuzz/program_driver.h"
#include "fuzz/sandbox.h"
#include "installer/installer.h"
#include "platform/api/dos.h"
#include "platform/dosfs/attributes.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/faults.h"
#include "platform/host/vpc_probe.h"
#include "platform/pc/pc.h"
#include "testkit/system_reset.h"

namespace {

namespace fs = std::filesystem;
using namespace fuzz;

const char HD[] = "hd";
const char CD[] = "cd";

// One entry made in \KELDINST.
struct Built {
    std::string host;
    EntryKind kind;
    uint8_t attributes;
    std::vector<uint8_t> content;
};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The DOS name a host name shows as, "" for none: 1-8 characters, then
// optionally a dot and 1-3 more, from the characters DOS allows.
std::string dosNameOf(const std::string &host) {
    static const char special[] = "!#$%&'()-@^_`{}~";
    size_t dot = host.find('.');
    std::string base = host.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : host.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return "";
    if (dot != std::string::npos && ext.empty()) return "";
    std::string name;
    for (size_t i = 0; i < host.size(); i++) {
        char c = host[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  (c != 0 && std::strchr(special, c) != nullptr) || (c == '.' && i == dot);
        if (!ok) return "";
        name += upper(c);
    }
    return name;
}

void setAttributes(const std::string &path, uint8_t attrs) {
    std::string error;
    if (attrs != 0 && !vpc::setHostAttributes(path, attrs, &error))
        invariantFailed("cannot set DOS attributes: " + error);
}

std::vector<Built> buildSource(const ProgramCase &c, const Sandbox &box) {
    std::vector<Built> built;
    std::string cd = box.path(CD);
    if (c.noDisc) return built;
    fs::create_directories(cd + "/GAMES");
    writeHostFile(cd + "/README.TXT", patternBytes(300, 7));
    if (c.noSourceDir) return built;
    std::string src = cd + "/KELDINST";
    fs::create_directory(src);
    for (size_t i = 0; i < c.entries.size(); i++) {
        const EntryShape &e = c.entries[i];
        if (e.hostName.empty()) continue;
        std::string path = src + "/" + e.hostName;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) continue; // the same host name twice
        Built b{e.hostName, e.kind, e.attributes, {}};
        switch (e.kind) {
        case EntryKind::File:
            b.content = patternBytes(e.size, uint32_t(i * 977 + e.size));
            writeHostFile(path, b.content);
            setAttributes(path, e.attributes);
            break;
        case EntryKind::Directory:
        case EntryKind::DirectoryWithFile:
            fs::create_directory(path);
            if (e.kind == EntryKind::DirectoryWithFile)
                writeHostFile(path + "/INNER.DAT", patternBytes(e.size % 5000, uint32_t(i)));
            b.attributes &= ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;
            setAttributes(path, b.attributes);
            break;
        case EntryKind::Symlink:
            if (symlink("../../outside/SECRET.DAT", path.c_str()) != 0)
                invariantFailed("cannot make a symbolic link");
            b.attributes = 0;
            break;
        }
        built.push_back(std::move(b));
    }
    return built;
}

// The files the installation must copy: of the visible entries that show
// under one DOS name the first host name in byte order stands for all; it
// is copied when it is a file that is neither hidden nor system.
std::map<std::string, std::vector<uint8_t>> expectedCopies(const std::vector<Built> &built) {
    std::map<std::string, const Built *> shown;
    for (const Built &b : built) {
        if (b.kind == EntryKind::Symlink) continue;
        std::string dos = dosNameOf(b.host);
        if (dos.empty()) continue;
        auto it = shown.find(dos);
        if (it == shown.end() || b.host < it->second->host) shown[dos] = &b;
    }
    std::map<std::string, std::vector<uint8_t>> copies;
    for (const auto &[dos, b] : shown)
        if (b->kind == EntryKind::File && !(b->attributes & (ATTR_HIDDEN | ATTR_SYSTEM)))
            copies[dos] = b->content;
    return copies;
}

// Makes the hard disk; true when an entry named KELD is there already.
bool buildTarget(const ProgramCase &c, const Sandbox &box) {
    std::string hd = box.path(HD);
    fs::create_directories(hd + "/GAMES");
    writeHostFile(hd + "/GAMES/SAVE.DAT", patternBytes(1000, 3));
    switch (c.target) {
    case TargetState::Clean:
        return false;
    case TargetState::KeldDirectory:
        fs::create_directory(hd + "/KELD");
        writeHostFile(hd + "/KELD/OLD.DAT", patternBytes(50, 5));
        return true;
    case TargetState::KeldFile:
        writeHostFile(hd + "/KELD", patternBytes(10, 1));
        return true;
    case TargetState::HiddenKeldDirectory:
        fs::create_directory(hd + "/KELD");
        setAttributes(hd + "/KELD", ATTR_HIDDEN);
        return true;
    case TargetState::LowerCaseKeldDirectory:
        fs::create_directory(hd + "/keld");
        return true;
    case TargetState::ReadOnlyKeldFile:
        writeHostFile(hd + "/Keld", patternBytes(10, 2));
        setAttributes(hd + "/Keld", ATTR_READONLY);
        return true;
    }
    return false;
}

std::string currentPlace() {
    char dir[64] = {};
    dosGetCurrentDir(0, dir);
    return std::string(1, char('A' + dosGetDrive())) + ":\\" + dir;
}

void checkKeld(const Sandbox &box, int status,
               const std::map<std::string, std::vector<uint8_t>> &expected) {
    std::string keld = box.path(HD) + "/KELD";
    std::error_code ec;
    if (!fs::is_directory(keld, ec)) {
        FUZZ_CHECK(status != 0, "status 0 without \\KELD");
        return;
    }
    size_t complete = 0;
    for (const auto &entry : fs::directory_iterator(keld, ec)) {
        std::string name = entry.path().filename().string();
        FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink(),
                   "\\KELD holds something that is no file: " + name);
        auto it = expected.find(name);
        FUZZ_CHECK(it != expected.end(), "\\KELD holds a file that is not to be copied: " + name);
        std::vector<uint8_t> got = readHostFile(entry.path().string());
        const std::vector<uint8_t> &want = it->second;
        FUZZ_CHECK(got.size() <= want.size() && std::equal(got.begin(), got.end(), want.begin()),
                   "\\KELD\\" + name + " is not a prefix of its source");
        if (got.size() == want.size()) complete++;
    }
    if (status == 0) {
        size_t present = size_t(std::distance(fs::directory_iterator(keld, ec), {}));
        FUZZ_CHECK(present == expected.size() && complete == expected.size(),
                   "status 0 but \\KELD does not hold every normal file of \\KELDINST");
    }
}

Sandbox *sandbox = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    sandbox = new Sandbox("program");
    std::atexit([] { delete sandbox; });
    return 0;
}

namespace {

// One run of the case from an empty sandbox, with every check; returns
// the trace of the screens shown.
uint64_t runCase(const ProgramCase &c, bool traced, int *statusOut) {
    Sandbox &box = *sandbox;
    box.clear();
    fs::create_directory(box.path("outside"));
    writeHostFile(box.path("outside/SECRET.DAT"), patternBytes(64, 99));
    std::vector<Built> built = buildSource(c, box);
    bool keldBefore = buildTarget(c, box);
    std::map<std::string, std::vector<uint8_t>> expected = expectedCopies(built);
    Snapshot before = takeSnapshot(box.root());
    int fdsBefore = openFdCount();

    vpc::unmapAllDrives();
    std::string error;
    FUZZ_CHECK(vpc::mapDrive(c.hdLetter, box.path(HD), vpc::DriveKind::FixedDisk, &error), error);
    FUZZ_CHECK(vpc::mapDrive(c.cdLetter, box.path(CD), vpc::DriveKind::CdRom, &error), error);
    bool startOnCd = c.startOnCd && !c.noDisc;
    vpc::setStartDrive(startOnCd ? c.cdLetter : c.hdLetter);

    ProgramDriver driver(c.actions, traced);
    vpc::powerOn(c.machine, &driver);
    resetSystemModules();
    dialogWatchReset();
    if (c.startInGames) FUZZ_CHECK(dosChangeDir("\\GAMES") == 0, "cannot start in \\GAMES");
    std::string start = currentPlace();
    for (const FaultSpec &f : c.faults)
        vpc::injectFault(f.op, f.nth, f.kind, f.times, f.drive);

    int status = -1;
    try {
        status = vpc::runProgram(installerMain);
    } catch (const ProgramAbandoned &) {
        invariantFailed("the program still waits for a key after Esc was pressed " +
                        std::to_string(ProgramDriver::MAX_ESC_AFTER_ACTIONS) + " times");
    }
    if (std::getenv("KELD_FUZZ_VERBOSE"))
        std::fprintf(stderr, "status %d, %d dialogs checked, %d presents\n", status,
                     dialogsChecked(), driver.presents());
    FUZZ_CHECK(status == 0 || status == 255, "exit status " + std::to_string(status));
    FUZZ_CHECK(dialogsOpen() == 0, "the program ended inside a dialog");
    // Keys typed ahead of the exit stay in the buffer; a Ctrl-C among them
    // would end the DOS calls below through the restored 23h.
    while (vpc::keyCount() > 0) {
        Regs r{};
        biosInterrupt(0x16, &r);
    }
    if (c.faults.empty())
        FUZZ_CHECK(currentPlace() == start,
                   "the program ended in " + currentPlace() + ", started in " + start);
    vpc::powerOff();
    vpc::unmapAllDrives();
    FUZZ_CHECK(openFdCount() == fdsBefore, "a file descriptor stayed open");

    Snapshot after = takeSnapshot(box.root());
    std::string keldPath = std::string(HD) + "/KELD";
    std::string changes = compareSnapshots(before, after, [&](const std::string &p) {
        return !keldBefore && (p == keldPath || p.rfind(keldPath + "/", 0) == 0);
    });
    FUZZ_CHECK(changes.empty(), "the host changed outside a new \\KELD:\n" + changes);
    if (!keldBefore)
        checkKeld(box, status, expected);
    else
        FUZZ_CHECK(status != 0, "status 0 although KELD was there already");
    *statusOut = status;
    return driver.trace();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ProgramCase c = decodeProgramCase(data, size);
    setFailureContext(describe(c));
    int status = 0;
    static const bool repeat = std::getenv("KELD_FUZZ_REPEAT") != nullptr;
    uint64_t trace = runCase(c, repeat, &status);
    if (repeat) {
        int again = 0;
        FUZZ_CHECK(runCase(c, true, &again) == trace && again == status,
                   "a second run of the same input went differently");
    }
    return 0;
}
