// Find first and find next. Find first takes the matching entries of the
// directory at once, in the order of their DOS names ("." and ".." first
// in a subdirectory); find next hands them out one by one. The search is
// kept in a bounded table; the record's reserved bytes name its slot.
#include <cstring>

#include "platform/dosfs/call.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/find.h"
#include "platform/dosfs/medium.h"
#include "platform/dosfs/names.h"
#include "platform/iso/dos_time.h"

namespace vpc::dosimpl {

namespace {

const int SEARCH_SLOTS = 32;
const uint8_t RECORD_MAGIC = 0x4B;

struct Search {
    bool active = false;
    uint32_t serial = 0;
    uint32_t lastUse = 0;
    int drive = 0;
    DiscId disc; // the disc it began on
    std::vector<DosEntry> entries;
    size_t next = 0;
    // Whether every entry has been handed out. A finished search no longer
    // ties the drive to the disc it began on.
    bool finished() const { return next >= entries.size(); }
};

struct FindState {
    Search searches[SEARCH_SLOTS];
    uint32_t nextSerial = 1;
    uint32_t useClock = 0;
};
FindState state;

void putWord(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void putLong(uint8_t *p, uint32_t v) {
    putWord(p, uint16_t(v));
    putWord(p + 2, uint16_t(v >> 16));
}

uint32_t getLong(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A free slot, or the one used longest ago.
int takeSlot() {
    int oldest = 0;
    for (int i = 0; i < SEARCH_SLOTS; i++) {
        if (!state.searches[i].active) return i;
        if (state.searches[i].lastUse < state.searches[oldest].lastUse) oldest = i;
    }
    return oldest;
}

void fillRecord(FindRecord *rec, int slot, const Search &s, const DosEntry &e) {
    std::memset(rec, 0, sizeof *rec);
    rec->reserved[0] = RECORD_MAGIC;
    rec->reserved[1] = uint8_t(s.drive);
    putWord(rec->reserved + 2, uint16_t(slot));
    putLong(rec->reserved + 4, s.serial);
    rec->attributes = e.attributes;
    putWord(rec->time, e.time);
    putWord(rec->date, e.date);
    putLong(rec->sizeBytes, e.sizeBytes);
    std::memcpy(rec->name, e.dos.c_str(), e.dos.size() + 1);
}

// Hands out the next entry of slot, or ends the search.
int16_t deliver(FindRecord *rec, int slot) {
    Search &s = state.searches[slot];
    if (s.next >= s.entries.size()) {
        s = Search{};
        return DOSERR_NO_MORE_FILES;
    }
    s.lastUse = ++state.useClock;
    fillRecord(rec, slot, s, s.entries[s.next++]);
    return 0;
}

// An entry is reported when every one of its hidden, system and
// directory bits is asked for; read-only and archive never matter.
bool wanted(const DosEntry &e, uint16_t mask) {
    uint8_t special = e.attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
    return (special & ~mask) == 0;
}

} // namespace

void searchesReset() {
    state = FindState{};
}

bool searchesOnOtherDisc(int drive, const DiscId &disc) {
    for (const Search &s : state.searches)
        if (s.active && s.drive == drive && !s.finished() && !(s.disc == disc)) return true;
    return false;
}

} // namespace vpc::dosimpl

using namespace vpc;
using namespace vpc::dosimpl;

int16_t dosFindFirst(const char *pattern, uint16_t attributes, FindRecord *rec) {
    enterCall();
    if (!rec) return DOSERR_NO_MORE_FILES;
    DosPath p;
    int16_t err = parsePath(pattern, &p);
    if (err) return err;
    std::string pat = p.last == "." || p.last == ".." ? p.last : canonicalName(p.last, true);
    if (pat.empty()) return p.last.empty() ? DOSERR_NO_MORE_FILES : DOSERR_FILE_NOT_FOUND;
    std::vector<DosEntry> found;
    DiscId disc;
    err = dosAttempts(FaultOp::FindFirst, p.drive, [&] {
        // The disc first: a search may only begin on the disc that the
        // drive's open files and unfinished searches began on.
        Medium *m = nullptr;
        Outcome o = startOnDisc(p.drive, false, &disc, &m);
        if (o.failed()) return o;
        MediumDir dir;
        o = m->openDirectory(p.dir, false, &dir);
        if (o.failed()) return o;
        std::vector<DosEntry> entries;
        o = m->list(dir, false, &entries);
        if (o.failed()) return o;
        found.clear();
        if (!p.dir.empty()) {
            for (const char *dot : {".", ".."}) {
                DosEntry d;
                d.dos = d.host = dot;
                d.directory = true;
                d.attributes = ATTR_DIRECTORY;
                d.date = iso::DOS_FIRST_DATE;
                if (wanted(d, attributes) && matchPattern(pat, d.dos)) found.push_back(d);
            }
        }
        for (const DosEntry &h : entries)
            if (wanted(h, attributes) && matchPattern(pat, h.dos)) found.push_back(h);
        return success();
    });
    if (err) return err;
    // Volume labels are never reported: the drives have none.
    if (found.empty()) return DOSERR_NO_MORE_FILES;
    int slot = takeSlot();
    Search &s = state.searches[slot];
    s = Search{};
    s.active = true;
    s.serial = state.nextSerial++;
    s.drive = p.drive;
    s.disc = disc;
    s.entries = std::move(found);
    return deliver(rec, slot);
}

int16_t dosFindNext(FindRecord *rec) {
    enterCall();
    if (!rec || rec->reserved[0] != RECORD_MAGIC) return DOSERR_NO_MORE_FILES;
    int slot = rec->reserved[2] | rec->reserved[3] << 8;
    if (slot >= SEARCH_SLOTS || !state.searches[slot].active ||
        state.searches[slot].serial != getLong(rec->reserved + 4))
        return DOSERR_NO_MORE_FILES;
    int drive = state.searches[slot].drive;
    // An unfinished search goes on only on the disc it began on; a
    // finished one only needs some disc in the drive.
    bool onItsDisc = !state.searches[slot].finished();
    DiscId disc = state.searches[slot].disc;
    int16_t err = dosAttempts(FaultOp::FindNext, drive, [&] {
        if (!driveTable.drives[drive].mapped) return failure(DOSERR_NO_MORE_FILES);
        Outcome o = checkMedium(drive, false); // the medium is still there
        if (o.failed() || !onItsDisc) return o;
        return checkDisc(drive, disc, false);
    });
    if (err) return err;
    // The slot may have been taken over while the critical-error handler ran.
    if (!state.searches[slot].active || state.searches[slot].serial != getLong(rec->reserved + 4))
        return DOSERR_NO_MORE_FILES;
    return deliver(rec, slot);
}
