// What one input of the whole-program fuzzer describes: the machine, the
// drive letters, the contents of the CD-ROM's \KELDINST and of the hard
// disk, disk faults, and the user's keys and pauses.
//
// Input layout (missing bytes read as 0):
//   byte 0   machine: adapter (bits 0-2), rows 25/25/43/50 (bits 3-4),
//            heap size from a table (bits 5-7)
//   byte 1   CD-ROM letter A + bits 0-2, hard disk A + bits 3-5 (the next
//            letter when both are the same); bit 6: start in \GAMES;
//            bit 7: start on the CD-ROM drive
//   byte 2   hard disk root: bits 0-2 what is there already (none, KELD
//            directory, KELD file, hidden KELD directory, "keld"
//            directory, read-only "Keld" file); bit 3: no disc;
//            bit 4: no \KELDINST; bit 5: the clock starts just before
//            midnight
//   byte 3   number of entries in \KELDINST (mod 13), then 5 bytes each:
//            base name, extension and case, kind and attributes, and two
//            bytes of size
//   next     number of faults (mod 4), then 4 bytes each: operation,
//            attempt, kind, times and drive
//   rest     actions, one byte each: a key from a table (00h-BFh), a pause
//            of 1-48 ticks (C0h-EFh), of 100-1300 ticks (F0h-FCh), keys
//            typed ahead all at once (FDh, then a count byte for 2-9 keys
//            and a table byte for each), a raw key word in the next two
//            bytes (FEh), Ctrl-Break (FFh)
#ifndef FUZZ_PROGRAM_CASE_H
#define FUZZ_PROGRAM_CASE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosfs/faults.h"
#include "platform/host/vpc.h"

namespace fuzz {

enum class EntryKind {
    File,
    Directory,
    DirectoryWithFile, // a directory holding one file
    Symlink,           // a symbolic link to a file outside the drives
};

struct EntryShape {
    std::string hostName;
    EntryKind kind = EntryKind::File;
    uint32_t size = 0;
    uint8_t attributes = 0; // DOS attributes (01h, 02h, 04h, 20h)
};

enum class TargetState {
    Clean,
    KeldDirectory,
    KeldFile,
    HiddenKeldDirectory,
    LowerCaseKeldDirectory,
    ReadOnlyKeldFile,
};

struct FaultSpec {
    vpc::FaultOp op;
    int nth;
    vpc::FaultKind kind;
    int times;
    char drive; // 0: any
};

struct Action {
    enum Kind { Key, Ticks, Break } kind;
    uint32_t value;              // key word or ticks
    std::vector<uint16_t> ahead; // more keys typed with the first
};

struct ProgramCase {
    vpc::MachineConfig machine;
    char cdLetter = 'D';
    char hdLetter = 'C';
    bool startInGames = false;
    bool startOnCd = false;
    TargetState target = TargetState::Clean;
    bool noDisc = false;
    bool noSourceDir = false;
    std::vector<EntryShape> entries;
    std::vector<FaultSpec> faults;
    std::vector<Action> actions;
};

ProgramCase decodeProgramCase(const uint8_t *data, size_t size);
// A one-paragraph description, for the report of a finding.
std::string describe(const ProgramCase &c);

} // namespace fuzz

#endif
