// BIN/CUE images for tests, made from an ISO image as a CD writer lays its
// sectors out:
//
//   iso_test::BinCue form{iso_test::SectorFormat::Mode2Form1, true};
//   std::string cue = iso_test::writeBinCue(isoPath, dir + "/disc", form);
//
// Raw sectors (2352 bytes) carry the sync pattern, the header (the
// sector's address in minutes, seconds and frames, in BCD, and its mode)
// and, for mode 2 form 1 (the XA layout), the subheader twice; EDC and ECC
// are left zero, which nothing that reads the user data checks. A cooked
// track holds only the 2048 bytes of user data of each sector. An audio
// track after the data track holds silence.
#ifndef TESTS_SUPPORT_BIN_CUE_BUILDER_H
#define TESTS_SUPPORT_BIN_CUE_BUILDER_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "testkit/files.h"

namespace iso_test {

enum class SectorFormat {
    Mode1Raw,   // MODE1/2352
    Mode2Form1, // MODE2/2352, XA form 1
    Cooked,     // MODE1/2048
};

struct BinCue {
    SectorFormat format = SectorFormat::Mode1Raw;
    bool audioAfter = false;     // an audio track of audioSectors after the data track
    uint32_t audioSectors = 300; // four seconds
    bool headers = true;         // false: sync and header left zero, as some rips have them
};

const uint32_t RAW_SECTOR = 2352;
const uint32_t USER_DATA = 2048;

// The sector's address as minutes, seconds and frames (BCD), counted from
// the two-second lead-in every disc starts with.
inline std::string sectorHeader(uint32_t lsn, uint8_t mode) {
    auto bcd = [](uint32_t v) { return char(((v / 10) << 4) | (v % 10)); };
    uint32_t a = lsn + 150;
    std::string h(1, '\0');
    h += std::string(10, '\xFF');
    h += '\0';
    h += bcd(a / (75 * 60));
    h += bcd(a / 75 % 60);
    h += bcd(a % 75);
    h += char(mode);
    return h;
}

// The ISO's blocks as sectors of format.
inline std::string trackBytes(const std::string &iso, SectorFormat format, bool headers = true) {
    if (format == SectorFormat::Cooked) return iso;
    std::string out;
    uint32_t sectors = uint32_t(iso.size() / USER_DATA);
    out.reserve(size_t(sectors) * RAW_SECTOR);
    for (uint32_t i = 0; i < sectors; i++) {
        std::string data = iso.substr(size_t(i) * USER_DATA, USER_DATA);
        if (format == SectorFormat::Mode1Raw) {
            std::string header = headers ? sectorHeader(i, 1) : std::string(16, '\0');
            out += header + data + std::string(4 + 8 + 276, '\0');
            continue;
        }
        // File 0, channel 0, submode data (08h), the last sector of the
        // track also the end of a record and of the file (81h).
        char submode = char(i + 1 == sectors ? 0x89 : 0x08);
        std::string sub{'\0', '\0', submode, '\0'};
        out += sectorHeader(i, 2) + sub + sub + data + std::string(4 + 276, '\0');
    }
    return out;
}

inline std::string msf(uint32_t lsn) {
    char s[16];
    std::snprintf(s, sizeof s, "%02u:%02u:%02u", lsn / (75 * 60), lsn / 75 % 60, lsn % 75);
    return s;
}

// The cue sheet of a BIN named bin holding a data track of sectors
// sectors in format (and the audio track after it).
inline std::string cueSheet(const std::string &bin, uint32_t sectors, const BinCue &form) {
    const char *mode = form.format == SectorFormat::Mode1Raw     ? "MODE1/2352"
                       : form.format == SectorFormat::Mode2Form1 ? "MODE2/2352"
                                                                 : "MODE1/2048";
    std::string cue =
        "FILE \"" + bin + "\" BINARY\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n";
    if (form.audioAfter) cue += "  TRACK 02 AUDIO\n    INDEX 01 " + msf(sectors) + "\n";
    return cue;
}

// Writes base.bin and base.cue from the ISO image at iso; the cue's path.
inline std::string writeBinCue(const std::string &iso, const std::string &base,
                               const BinCue &form) {
    std::string bytes = testkit::readFile(iso);
    uint32_t sectors = uint32_t(bytes.size() / USER_DATA);
    std::string bin = trackBytes(bytes, form.format, form.headers);
    if (form.audioAfter) bin += std::string(size_t(form.audioSectors) * RAW_SECTOR, '\0');
    testkit::writeFile(base + ".bin", bin);
    std::string name = base.substr(base.rfind('/') + 1) + ".bin";
    testkit::writeFile(base + ".cue", cueSheet(name, sectors, form));
    return base + ".cue";
}

} // namespace iso_test

#endif
