// The fault matrix: every disk call of an installation, from a CD-ROM
// folder and from a BIN/CUE image, failed by every kind of fault, and for a disk error each answer
// of the critical-error box. Each case checks the boxes in order (the critical-error box with its
// drive and reason, the error box of the step, the final box), the exit
// status, what \KELD holds and the drive and directory put back.
//
// A disk error (missing medium, write protection, read or write error, a
// sector not found, an invalid disk change) raises the critical-error box; Retry repeats the call,
// which then succeeds, and the installation ends as without the fault; Abort fails the call.
// Permission denied fails the call at once; a full disk makes a write store nothing and fails any
// other call as permission denied. A drive that cannot be selected raises nothing: it just stays
// unselected.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dosfs/faults.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/bin_cue_builder.h"
#include "tests/support/iso_builder.h"

namespace {

using namespace fault_test;
using vpc::FaultKind;
using vpc::FaultOp;

const long FULL_A = long(A_SIZE);
const long FULL_B = long(B_SIZE);
const char COPY_ERROR[] = "Error copying file!";
const char LOCATE_ERROR[] = "Fatal error locating source files!";

// One disk call of the installation. errorBox is the box that follows its
// failure, null where the failure is not examined and the installation goes
// on; disk is what \KELD then holds, place the current drive and directory
// at the end (null: C:\GAMES, where the program started).
struct Step {
    const char *name;
    FaultOp op;
    int nth; // the nth such call on drive
    char drive;
    const char *errorBox;
    DiskState disk;
    const char *place = nullptr;
};

const DiskState NO_KELD = {false, ABSENT, ABSENT};
const DiskState EMPTY_KELD = {true, ABSENT, ABSENT};
const DiskState ALL_COPIED = {true, FULL_A, FULL_B};

// The calls in the order the installation makes them.
const Step steps[] = {
    // Where the program started is not known: it goes back to the root.
    {"StartDirectory", FaultOp::CurrentDir, 1, 'C', nullptr, ALL_COPIED, "C:\\"},
    // The program starts on C: a selection that fails leaves C current,
    // which is what was asked for.
    {"SelectTarget", FaultOp::SelectDrive, 1, 'C', nullptr, ALL_COPIED},
    {"RootOfTarget", FaultOp::ChangeDir, 1, 'C', "Fatal error changing to root of target drive!",
     NO_KELD},
    // A probe that fails finds nothing; the make-directory step still
    // refuses an existing entry.
    {"Probe", FaultOp::FindFirst, 1, 'C', nullptr, ALL_COPIED},
    {"MakeDirectory", FaultOp::MakeDir, 1, 'C', "Unable to create target directory!", NO_KELD},
    {"SelectSource", FaultOp::SelectDrive, 1, 'E', "Fatal error changing to source drive!",
     EMPTY_KELD},
    {"ChangeToSource", FaultOp::ChangeDir, 1, 'E', "Fatal error changing to source directory!",
     EMPTY_KELD},
    {"FindFirstFile", FaultOp::FindFirst, 1, 'E', LOCATE_ERROR, EMPTY_KELD},
    {"FullPathOfFile", FaultOp::CurrentDir, 1, 'E', "Unable to obtain full path of source file!",
     EMPTY_KELD},
    {"OpenSource", FaultOp::Open, 1, 'E', COPY_ERROR, EMPTY_KELD},
    {"CreateTarget", FaultOp::Create, 1, 'C', COPY_ERROR, EMPTY_KELD},
    {"FirstRead", FaultOp::Read, 1, 'E', COPY_ERROR, {true, 0, ABSENT}},
    // The bytes of a failed read are not written; those before it are.
    // The second read comes up short: it ends the file, with no read after.
    {"SecondRead", FaultOp::Read, 2, 'E', COPY_ERROR, {true, A_WHOLE_CHUNKS, ABSENT}},
    {"FirstWrite", FaultOp::Write, 1, 'C', COPY_ERROR, {true, 0, ABSENT}},
    {"LastWrite", FaultOp::Write, 2, 'C', COPY_ERROR, {true, A_FIRST_WRITE, ABSENT}},
    // The source's close does not change the copy.
    {"CloseSource", FaultOp::Close, 1, 'E', nullptr, ALL_COPIED},
    // All bytes are out, but a failed close may lose the file: reported.
    {"CloseTarget", FaultOp::Close, 1, 'C', COPY_ERROR, {true, FULL_A, ABSENT}},
    {"FindNextFile", FaultOp::FindNext, 1, 'E', LOCATE_ERROR, {true, FULL_A, ABSENT}},
    {"OpenSecondSource", FaultOp::Open, 2, 'E', COPY_ERROR, {true, FULL_A, ABSENT}},
    {"CreateSecondTarget", FaultOp::Create, 2, 'C', COPY_ERROR, {true, FULL_A, ABSENT}},
    {"SecondFileRead", FaultOp::Read, 3, 'E', COPY_ERROR, {true, FULL_A, 0}},
    {"SecondFileWrite", FaultOp::Write, 3, 'C', COPY_ERROR, {true, FULL_A, 0}},
    {"SecondFileCloseTarget", FaultOp::Close, 2, 'C', COPY_ERROR, {true, FULL_A, FULL_B}},
    // The end of the listing unreadable: the listing may be incomplete.
    {"EndOfListing", FaultOp::FindNext, 2, 'E', LOCATE_ERROR, ALL_COPIED},
    // Going back to where the program started: results not examined.
    {"RestoreDrive", FaultOp::SelectDrive, 2, 'C', nullptr, ALL_COPIED, "E:\\KELDINST"},
    {"RestoreDirectory", FaultOp::ChangeDir, 2, 'C', nullptr, ALL_COPIED, "C:\\"},
};

struct Kind {
    const char *name;
    FaultKind kind;
    const char *reason; // the critical-error box's second line; null: no box
};

const Kind kinds[] = {
    {"MissingMedium", FaultKind::NoMedium, NOT_READY},
    {"WriteProtected", FaultKind::WriteProtect, WRITE_PROTECTED},
    {"ReadError", FaultKind::ReadError, "Read fault"},
    {"WriteError", FaultKind::WriteError, "Write fault"},
    // What a kernel passes for a failing BIOS disk call, and a code past
    // the box's table of thirteen.
    {"SectorNotFound", FaultKind::SectorNotFound, "Sector not found"},
    {"InvalidDiskChange", FaultKind::InvalidDiskChange, "General fault"},
    {"DiskFull", FaultKind::DiskFull, nullptr},
    {"PermissionDenied", FaultKind::AccessDenied, nullptr},
};

enum class Answer { None, Abort, Retry };

struct Case {
    const Step *step;
    const Kind *kind;
    Answer answer;
};

std::string caseName(const testing::TestParamInfo<Case> &info) {
    const Case &k = info.param;
    const char *answer = k.answer == Answer::Abort   ? "Abort"
                         : k.answer == Answer::Retry ? "Retry"
                                                     : "";
    return std::string(k.step->name) + "_" + k.kind->name + answer;
}

void PrintTo(const Case &k, std::ostream *out) {
    *out << k.step->name << " / " << k.kind->name;
}

// Every step with every kind; a disk error once with each answer. Selecting
// a drive raises no critical error.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Step &s : steps)
        for (const Kind &k : kinds) {
            if (k.reason != nullptr && s.op != FaultOp::SelectDrive) {
                cases.push_back({&s, &k, Answer::Abort});
                cases.push_back({&s, &k, Answer::Retry});
            } else {
                cases.push_back({&s, &k, Answer::None});
            }
        }
    return cases;
}

const uint16_t KEY_LETTER_A = 0x1E61;
const uint16_t KEY_LETTER_R = 0x1372;

class FaultMatrix : public ProgramRun, public testing::WithParamInterface<Case> {
  protected:
    void check();
};

void FaultMatrix::check() {
    const Step &step = *GetParam().step;
    const Kind &kind = *GetParam().kind;
    Answer answer = GetParam().answer;
    boot();
    ASSERT_TRUE(vpc::injectFault(step.op, step.nth, kind.kind, 1, step.drive));

    std::vector<std::string> expected;
    toTheInstallation();
    if (answer != Answer::None) {
        criticalBox(step.drive, kind.reason, answer == Answer::Abort ? KEY_LETTER_A : KEY_LETTER_R);
        expected.push_back(std::string("Error on drive ") + step.drive + ": " + kind.reason);
    }
    bool fails = answer != Answer::Retry && step.errorBox != nullptr;
    if (fails) {
        box(step.errorBox);
        expected.push_back(step.errorBox);
    }
    const char *outcome = fails ? FAILED : SUCCESSFUL;
    box(outcome, nullptr);
    expected.push_back(outcome);

    EXPECT_EQ(run(), fails ? 255 : 0);
    EXPECT_EQ(seen, expected);
    expectOnDisk(fails ? step.disk : ALL_COPIED);
    std::string place = m->run([] {
        char dir[64] = {};
        dosGetCurrentDir(0, dir);
        return std::string(1, char('A' + dosGetDrive())) + ":\\" + dir;
    });
    EXPECT_EQ(place, step.place != nullptr && answer != Answer::Retry ? step.place : "C:\\GAMES");
    // The CD-ROM is only read.
    EXPECT_EQ(installer_test::readFile(source + "/A.DAT"), a);
    EXPECT_EQ(installer_test::readFile(source + "/B.TXT"), b);
}

TEST_P(FaultMatrix, BoxesOutcomeAndDisk) {
    check();
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultMatrix, testing::ValuesIn(allCases()), caseName);

// The same over a CD-ROM that is a BIN/CUE image of E's tree (XA sectors,
// an audio track after the data track), read sector by sector.
class FaultMatrixBinCue : public FaultMatrix {
  protected:
    void SetUp() override {
        FaultMatrix::SetUp();
        std::string iso = e + ".iso", error;
        ASSERT_TRUE(iso_test::buildImage(e, iso, {}, &error)) << error;
        std::string cue =
            iso_test::writeBinCue(iso, e + "-disc", {iso_test::SectorFormat::Mode2Form1, true});
        ASSERT_TRUE(vpc::mapDrive('E', cue, vpc::DriveKind::CdRom, &error)) << error;
    }
};

TEST_P(FaultMatrixBinCue, BoxesOutcomeAndDisk) {
    check();
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultMatrixBinCue, testing::ValuesIn(allCases()), caseName);

} // namespace
