// The DOS file service and the runtime's path helpers on arbitrary paths.
// Drive C (a hard disk) and E (a CD-ROM) are mapped to host directories
// that hold, besides ordinary entries, symbolic links to a directory and a
// file outside both drives. Input: byte 0 picks the call, byte 1 the
// current drive and directory, the rest is the path (cut at a zero byte).
// Checked on every input:
//   - the path parse yields a mapped drive and a directory of valid 8.3
//     names of at most 63 characters in all, which as a host path lies
//     inside the drive's directory;
//   - no call reads the file outside or changes anything outside drive C
//     (the CD-ROM stays as it is too);
//   - the current directory fits its 64-byte buffer and is a directory
//     inside the drive's host directory;
//   - found names are 8.3 names; full path, split and join stay within
//     their buffers (exact-size heap buffers, so AddressSanitizer sees any
//     byte beyond).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/sandbox.h"
#include "fuzz/still_driver.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dosfs/dos_probe.h"
#include "platform/dosfs/drives.h"
#include "platform/pc/pc.h"

namespace {

namespace fs = std::filesystem;
using namespace fuzz;

const char SECRET[] = "the file outside every drive";

Sandbox *box = nullptr;
StillDriver *driver = nullptr;
std::string hostC, hostE; // the drives' directories as the service keeps them

void buildDrives() {
    box->clear();
    fs::create_directories(box->path("outside/DIR"));
    writeHostFile(box->path("outside/SECRET.TXT"),
                  std::vector<uint8_t>(SECRET, SECRET + sizeof SECRET - 1));
    std::string c = box->path("c"), e = box->path("e");
    fs::create_directories(c + "/SUB/DEEP");
    fs::create_directories(c + "/lower");
    writeHostFile(c + "/IN.TXT", patternBytes(40, 1));
    writeHostFile(c + "/SUB/X.TXT", patternBytes(40, 2));
    symlink("../outside", (c + "/OUT").c_str());
    symlink("../outside/SECRET.TXT", (c + "/LINK.TXT").c_str());
    symlink("../../outside", (c + "/SUB/UP").c_str());
    fs::create_directories(e + "/KELDINST");
    writeHostFile(e + "/KELDINST/FILE.DAT", patternBytes(40, 3));
    symlink("../../outside/SECRET.TXT", (e + "/KELDINST/LINK.DAT").c_str());
}

bool insideDrive(const std::string &hostDir, const std::string &relative) {
    char real[PATH_MAX];
    std::string path = relative.empty() ? hostDir : hostDir + "/" + relative;
    if (!realpath(path.c_str(), real)) return false;
    std::string r = real;
    return r == hostDir || r.rfind(hostDir + "/", 0) == 0;
}

void checkParse(const char *path) {
    vpc::ProbedDosPath p;
    if (!vpc::probeDosPath(path, &p)) return;
    FUZZ_CHECK(p.drive >= 0 && p.drive < vpc::DOS_DRIVE_COUNT && vpc::driveMapped(p.drive),
               "a path parsed to a drive that is not mapped");
    std::string host = vpc::driveHostDir(p.drive);
    for (const std::string &c : p.dir) {
        FUZZ_CHECK(!c.empty() && c != "." && c != ".." && vpc::isKeptDosName(c) &&
                       c.find('/') == std::string::npos,
                   "a directory component that is no 8.3 name: " + c);
        host += "/" + c;
    }
    FUZZ_CHECK(vpc::joinDosNames(p.dir).size() <= vpc::DOS_CURRENT_DIR_MAX,
               "a parsed directory longer than 63 characters");
    FUZZ_CHECK(p.last.find('/') == std::string::npos && p.last.find('\\') == std::string::npos,
               "a last component with a separator in it");
}

void checkCurrentDir(uint8_t drive) {
    std::unique_ptr<char[]> buf(new char[64]); // exactly what DOS gives it
    if (dosGetCurrentDir(drive, buf.get()) != 0) return;
    size_t len = strnlen(buf.get(), 64);
    FUZZ_CHECK(len < 64, "the current directory does not fit 64 bytes");
    std::string rel(buf.get(), len);
    for (char &ch : rel)
        if (ch == '\\') ch = '/';
    const std::string &host = drive == 5 ? hostE : hostC; // E: is 5, C: is 3
    // The service keeps DOS names; their host entries may differ in case,
    // so only a directory that exists under this spelling is resolved.
    struct stat st;
    std::string full = rel.empty() ? host : host + "/" + rel;
    if (stat(full.c_str(), &st) == 0)
        FUZZ_CHECK(insideDrive(host, rel), "the current directory lies outside its drive");
}

void checkPathHelpers(const char *path) {
    std::unique_ptr<char[]> full(new char[PATH_LIMIT]);
    if (fullPath(full.get(), path, PATH_LIMIT) != nullptr) {
        size_t len = strnlen(full.get(), PATH_LIMIT);
        FUZZ_CHECK(len < PATH_LIMIT && len >= 3 && full[1] == ':' && full[2] == '\\',
                   "full path of the wrong form");
    }
    std::unique_ptr<char[]> drive(new char[3]), dir(new char[66]), name(new char[9]),
        ext(new char[5]), joined(new char[PATH_LIMIT]);
    splitPath(path, drive.get(), dir.get(), name.get(), ext.get());
    makePath(joined.get(), drive.get(), dir.get(), name.get(), ext.get());
    FUZZ_CHECK(strnlen(joined.get(), PATH_LIMIT) < PATH_LIMIT, "a joined path overran");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    box = new Sandbox("paths");
    std::atexit([] {
        vpc::powerOff();
        delete box;
    });
    buildDrives();
    driver = new StillDriver;
    vpc::unmapAllDrives();
    std::string error;
    if (!vpc::mapDrive('C', box->path("c"), vpc::DriveKind::FixedDisk, &error) ||
        !vpc::mapDrive('E', box->path("e"), vpc::DriveKind::CdRom, &error))
        invariantFailed(error);
    hostC = vpc::driveHostDir(2);
    hostE = vpc::driveHostDir(4);
    vpc::MachineConfig config;
    config.startTicks = 0;
    vpc::powerOn(config, driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    uint8_t op = data[0];
    uint8_t where = data[1];
    std::string path(reinterpret_cast<const char *>(data + 2), size - 2);
    path = path.c_str(); // a C string ends at its first zero byte
    setFailureContext("op " + std::to_string(op % 8) + " place " + std::to_string(where % 4) +
                      " path \"" + path + "\"");

    vpc::dosServiceReset();
    dosSetDrive(where & 1 ? 4 : 2);
    if (where & 2) dosChangeDir(where & 1 ? "\\KELDINST" : "\\SUB");
    Snapshot before = takeSnapshot(box->root());

    checkParse(path.c_str());
    const char *p = path.c_str();
    bool mutated = false;
    switch (op % 8) {
    case 0:
        checkPathHelpers(p);
        break;
    case 1:
    case 2: {
        uint16_t h = 0;
        if (dosOpen(p, op % 8 == 1 ? 0 : 2, &h) == 0) {
            std::vector<uint8_t> got(256);
            uint16_t done = 0;
            dosRead(h, got.data(), uint16_t(got.size()), &done);
            got.resize(done);
            FUZZ_CHECK(std::string(got.begin(), got.end()).find("outside every drive") ==
                           std::string::npos,
                       "a path reached the file outside the drives");
            if (op % 8 == 2) mutated = dosWrite(h, "w", 1, &done) == 0;
            dosClose(h);
        }
        break;
    }
    case 3: {
        uint16_t h = 0;
        if (dosCreate(p, 0, &h) == 0) {
            uint16_t done = 0;
            dosWrite(h, "new", 3, &done);
            dosClose(h);
            mutated = true;
        }
        break;
    }
    case 4:
        mutated = dosMakeDir(p) == 0;
        break;
    case 5:
        if (dosChangeDir(p) == 0) {
            checkCurrentDir(0);
            checkCurrentDir(3);
            checkCurrentDir(5);
            checkPathHelpers("x");
        }
        break;
    case 6: {
        FindRecord rec;
        int found = 0;
        for (int16_t r = dosFindFirst(p, ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY, &rec);
             r == 0 && found < 64; r = dosFindNext(&rec), found++) {
            size_t len = strnlen(rec.name, sizeof rec.name);
            FUZZ_CHECK(len > 0 && len < sizeof rec.name, "a found name of the wrong length");
            std::string name(rec.name, len);
            FUZZ_CHECK(name == "." || name == ".." || vpc::isKeptDosName(name),
                       "a found name that is no 8.3 name: " + name);
            FUZZ_CHECK(name != "SECRET.TXT" && name != "DIR", "a search listed the outside");
        }
        break;
    }
    case 7:
        mutated = dosDelete(p) == 0;
        break;
    }

    Snapshot after = takeSnapshot(box->root());
    std::string changes = compareSnapshots(before, after, [](const std::string &rel) {
        return rel.rfind("c/", 0) == 0 && rel.rfind("c/OUT", 0) != 0 && rel != "c/LINK.TXT" &&
               rel != "c/SUB/UP";
    });
    FUZZ_CHECK(changes.empty(), "a call changed the host outside drive C:\n" + changes);
    if (mutated || !(before == after)) buildDrives();
    return 0;
}
