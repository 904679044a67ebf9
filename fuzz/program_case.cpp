// Decoding of a whole-program fuzzer input.
#include "fuzz/program_case.h"

#include <cstdio>

#include "platform/host/adapters.h"

namespace fuzz {

namespace {

// Turns a fuzzer's bytes into a program case: machine, drives and target from the first three
// bytes, then counted lists of entries and faults, then actions until the input ends. Reader gives
// zeros past the end, and masks or remainders bring each table index into range, so an input of
// any length decodes. The order and number of reads are the input format: one more read, or a
// table with another length or order, changes what existing inputs mean. A decoded case can also
// be written out as one line of text.
class Reader {
  public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // byte() gives 0 past the end just as for a real zero, so this is the only way to tell that
    // the input is used up.
    bool done() const { return at_ >= size_; }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// The adapter of a case's three bits: 0 the machine's default, then the
// table's others in its order (make_seeds.py's ADAPTERS).
vpc::Adapter adapterOf(int bits) {
    const vpc::Adapter standard = vpc::MachineConfig().adapter;
    if (bits == 0) return standard;
    // The count goes down only on adapters other than the default: bits 2 gives the second of
    // those. If the table has fewer, the default is used.
    for (const vpc::AdapterInfo &a : vpc::ADAPTERS)
        if (a.adapter != standard && --bits == 0) return a.adapter;
    return standard;
}
// 25 stands twice, so two of the four bit patterns choose it.
const uint16_t rowCounts[4] = {25, 25, 43, 50};
// Enough for everything; the copy buffer and no window; the buffer only
// just; less than a copy buffer.
const uint32_t heapSizes[8] = {64 * 1024,   64 * 1024, 64 * 1024, 16 * 1024,
                               10240 + 700, 10240,     4096,      0};

// Names of \KELDINST entries: base names and extensions, some of them no
// valid 8.3 name on purpose (too long, a blank, a plus, a leading or a
// trailing dot), which the DOS service must not show.
const char *const bases[] = {"A",        "B",         "ONE",   "TWO",    "KELD",
                             "KELDINST", "LEVELS",    "MUSIC", "README", "DISC",
                             "X1234567", "ABCDEFGHI", "SAVES", "$DATA",  "~TMP",
                             "A B",      "Q+",        "",      "FONT",   "9"};
const char *const extensions[] = {"",      ".DAT", ".TXT", ".CFG", ".B",   ".PAK",
                                  ".LONG", ".",    ".1",   ".ID",  ".X.Y", ".BIN"};

// Five of the eight values are plain files, so the other kinds come up less often.
const EntryKind kinds[8] = {EntryKind::File,
                            EntryKind::File,
                            EntryKind::File,
                            EntryKind::File,
                            EntryKind::File,
                            EntryKind::Directory,
                            EntryKind::DirectoryWithFile,
                            EntryKind::Symlink};

// Sizes around the copy's chunk (10240) and the stream buffer (FE00h).
const uint32_t sizes[] = {0,     1,     2,     100,   10239, 10240, 10241,  20480,
                          30720, 65023, 65024, 65025, 70000, 75264, 130048, 140000};

// Picked by a byte's remainder, so the order here is part of the input format.
const vpc::FaultOp faultOps[] = {
    vpc::FaultOp::SelectDrive, vpc::FaultOp::MakeDir,  vpc::FaultOp::ChangeDir,
    vpc::FaultOp::FindFirst,   vpc::FaultOp::FindNext, vpc::FaultOp::Open,
    vpc::FaultOp::Create,      vpc::FaultOp::Read,     vpc::FaultOp::Write,
    vpc::FaultOp::Close,       vpc::FaultOp::Delete,   vpc::FaultOp::CurrentDir,
};
const vpc::FaultKind faultKinds[] = {
    vpc::FaultKind::NoMedium,   vpc::FaultKind::WriteProtect, vpc::FaultKind::ReadError,
    vpc::FaultKind::WriteError, vpc::FaultKind::DiskFull,     vpc::FaultKind::AccessDenied,
};

// Keys the user may press: the answers of every screen and dialog, the
// editor's keys, drive letters and a few others.
const char keyChars[] = "YyNnAaBbCcDdEeFfGgHhRrOoZ1:\\*. ";
// A word listed more than once is chosen by more byte values; Enter (0x1C0D) and Esc (0x011B) are
// weighted this way.
const uint16_t keyWords[] = {
    0x1C0D, 0x1C0D, 0x1C0D, 0x011B, 0x011B, 0x0E08, 0x5300, 0x4B00, 0x4D00, 0x4700,
    0x4F00, 0x0F09, 0x0F00, 0x5200, 0x4800, 0x5000, 0x3B00, 0x2E03, 0x0000, 0x1C0A,
};
// Less one for the string's closing zero, which is no key.
const size_t KEY_CHAR_COUNT = sizeof keyChars - 1;
const size_t KEY_COUNT = KEY_CHAR_COUNT + sizeof keyWords / sizeof keyWords[0];

uint16_t tableKey(size_t index) {
    // There are 31 characters and 20 words, 51 in all: index 60 wraps to 9, the character 'c', and
    // index 31 is the first of keyWords.
    index %= KEY_COUNT;
    if (index < KEY_CHAR_COUNT) return vpc::keyWordForChar(keyChars[index]);
    return keyWords[index - KEY_CHAR_COUNT];
}

std::string withCase(const std::string &name, int variant) {
    std::string s = name;
    for (size_t i = 0; i < s.size(); i++) {
        bool lower = variant == 1 || (variant == 2 && i > 0);
        if (lower && s[i] >= 'A' && s[i] <= 'Z') s[i] = char(s[i] - 'A' + 'a');
    }
    return s;
}

char letter(int index) {
    return char('A' + (index & 7));
}

const char *kindName(EntryKind k) {
    switch (k) {
    case EntryKind::File:
        return "file";
    case EntryKind::Directory:
        return "dir";
    case EntryKind::DirectoryWithFile:
        return "dir+file";
    case EntryKind::Symlink:
        return "symlink";
    }
    return "?";
}

} // namespace

ProgramCase decodeProgramCase(const uint8_t *data, size_t size) {
    Reader in(data, size);
    ProgramCase c;

    // Bits 0-2 pick the adapter, 3-4 the rows, 5-7 the heap: 0x58 is the default adapter,
    // rowCounts[3] = 50 rows (if the adapter can have them) and heapSizes[2].
    uint8_t m = in.byte();
    c.machine.adapter = adapterOf(m & 7);
    c.machine.rows = rowCounts[(m >> 3) & 3];
    c.machine.cols = 80;
    c.machine.heapBytes = heapSizes[(m >> 5) & 7];
    // Only EGA and VGA have more than 25 rows (either count on either).
    if (vpc::adapterInfo(c.machine.adapter).maxRows == 25) c.machine.rows = 25;

    uint8_t d = in.byte();
    c.cdLetter = letter(d & 7);
    c.hdLetter = letter((d >> 3) & 7);
    // The two drives must differ. The next letter is taken, and letter() wraps, so with both at H
    // the hard disk becomes A.
    if (c.hdLetter == c.cdLetter) c.hdLetter = letter(((d >> 3) & 7) + 1);
    c.startInGames = (d & 0x40) != 0;
    c.startOnCd = (d & 0x80) != 0;

    uint8_t t = in.byte();
    int state = t & 7;
    // Values 6 and 7 have no state of their own and fall back to Clean; 0-5 are cast directly, so
    // they depend on the enum's numbering.
    c.target = state <= 5 ? TargetState(state) : TargetState::Clean;
    c.noDisc = (t & 0x08) != 0;
    c.noSourceDir = (t & 0x10) != 0;
    c.machine.startTicks = (t & 0x20) ? 0x1800B0 - 3 : 0x0A0000;

    // At most 12 entries. If the input ends inside the list, the remaining ones are still made,
    // from zeros: files named A with size 0.
    int entries = in.byte() % 13;
    for (int i = 0; i < entries; i++) {
        // All five bytes are read even where s1 goes unused, so each entry takes the same space.
        // Initialisers in one declaration run from left to right, which fixes the order.
        uint8_t b = in.byte(), e = in.byte(), k = in.byte(), s0 = in.byte(), s1 = in.byte();
        EntryShape shape;
        std::string name = std::string(bases[b % (sizeof bases / sizeof bases[0])]) +
                           extensions[e % (sizeof extensions / sizeof extensions[0])];
        // The byte e serves twice: its remainder picks the extension, its upper half the case.
        // With e = 0x12 and the base README, 18 % 12 = 6 gives .LONG and 1 % 3 gives lower case:
        // readme.long.
        shape.hostName = withCase(name, (e >> 4) % 3);
        shape.kind = kinds[k & 7];
        // Bits 3-6 of k become the DOS attributes read-only, hidden, system and archive: k = 0x48
        // is a file with attributes 0x21.
        shape.attributes = uint8_t(((k >> 3) & 1 ? 0x01 : 0) | ((k >> 4) & 1 ? 0x02 : 0) |
                                   ((k >> 5) & 1 ? 0x04 : 0) | ((k >> 6) & 1 ? 0x20 : 0));
        // Three quarters of the values of s0 take a size from the table. The others form a 14-bit
        // number times 3, up to 49149: s0 = 0xC1 and s1 = 0x02 give 258 * 3 = 774.
        if (s0 < 0xC0)
            shape.size = sizes[s0 % (sizeof sizes / sizeof sizes[0])];
        else
            shape.size = (uint32_t(s0 & 0x3F) << 8 | s1) * 3;
        c.entries.push_back(shape);
    }

    int faults = in.byte() % 4;
    for (int i = 0; i < faults; i++) {
        uint8_t o = in.byte(), n = in.byte(), k = in.byte(), x = in.byte();
        FaultSpec f;
        f.op = faultOps[o % (sizeof faultOps / sizeof faultOps[0])];
        // Counted from 1, up to 24.
        f.nth = 1 + n % 24;
        f.kind = faultKinds[k % (sizeof faultKinds / sizeof faultKinds[0])];
        f.times = 1 + (x & 3);
        // Bits 2-3 of x choose the drive; 0 and 3 both leave it 0, which describe() prints as '*'.
        // For x = 0x06, times is 3 and the drive is the CD's.
        int which = (x >> 2) & 3;
        f.drive = which == 1 ? c.cdLetter : which == 2 ? c.hdLetter : 0;
        c.faults.push_back(f);
    }

    while (!in.done()) {
        uint8_t a = in.byte();
        if (a < 0xC0) {
            c.actions.push_back({Action::Key, tableKey(a), {}});
        } else if (a < 0xF0) {
            // 0xC0-0xEF give 1 to 48 ticks; the next range gives 100 to 1300 in steps of 100.
            c.actions.push_back({Action::Ticks, uint32_t(a - 0xC0 + 1), {}});
        } else if (a < 0xFD) {
            c.actions.push_back({Action::Ticks, uint32_t(a - 0xEF) * 100, {}});
        } else if (a == 0xFD) {
            // Two to nine keys: the first is the action's value, the others go into ahead.
            int n = 2 + in.byte() % 8;
            Action burst{Action::Key, tableKey(in.byte()), {}};
            for (int i = 1; i < n; i++)
                burst.ahead.push_back(tableKey(in.byte()));
            c.actions.push_back(burst);
        } else if (a == 0xFE) {
            // A raw word, high byte first, which need not be in the key table. The two reads are
            // separate statements because the operands of one | could be evaluated in either
            // order.
            uint16_t w = uint16_t(in.byte() << 8);
            w = uint16_t(w | in.byte());
            c.actions.push_back({Action::Key, w, {}});
        } else {
            c.actions.push_back({Action::Break, 0, {}});
        }
    }
    return c;
}

std::string describe(const ProgramCase &c) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "adapter %s rows %u heap %u; CD %c: HD %c:%s%s; target %d%s%s;",
                  vpc::adapterInfo(c.machine.adapter).id, c.machine.rows, c.machine.heapBytes,
                  c.cdLetter, c.hdLetter, c.startInGames ? " start in \\GAMES" : "",
                  c.startOnCd ? " start on CD" : "", int(c.target), c.noDisc ? " no disc" : "",
                  c.noSourceDir ? " no \\KELDINST" : "");
    std::string s = buf;
    s += " entries:";
    for (const EntryShape &e : c.entries) {
        std::snprintf(buf, sizeof buf, " [%s %s %u attr %02X]", e.hostName.c_str(),
                      kindName(e.kind), e.size, e.attributes);
        s += buf;
    }
    s += " faults:";
    for (const FaultSpec &f : c.faults) {
        std::snprintf(buf, sizeof buf, " [op %d #%d kind %d x%d drive %c]", int(f.op), f.nth,
                      int(f.kind), f.times, f.drive ? f.drive : '*');
        s += buf;
    }
    s += " actions:";
    for (const Action &a : c.actions) {
        if (a.kind == Action::Key) {
            std::snprintf(buf, sizeof buf, " %04X", a.value);
            // buf still holds the previous key here, so it is appended before being overwritten;
            // the last key is left to the append after the branches. 1C0D with 0F09 ahead prints
            // as 1C0D+0F09.
            for (uint16_t w : a.ahead) {
                s += buf;
                std::snprintf(buf, sizeof buf, "+%04X", w);
            }
        } else if (a.kind == Action::Ticks)
            std::snprintf(buf, sizeof buf, " +%u", a.value);
        else
            std::snprintf(buf, sizeof buf, " BREAK");
        s += buf;
    }
    return s;
}

} // namespace fuzz
