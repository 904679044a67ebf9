// Directory records: each lies within one block, and a zero length byte
// ends the records of its block. Names are the primary identifiers: the
// ";1" version and a trailing dot go, letters are made upper case.
#include <cdio/iso9660.h>

#include <cstring>

#include "platform/iso/dos_time.h"
#include "platform/iso/iso_records.h"

namespace vpc::iso {

namespace {

const size_t RECORD_FIXED = offsetof(iso9660_dir_t, filename) + 1; // up to the name

// The field of the record at p that lies at offset (of iso9660_dir_t).
#define FIELD(p, field) ((p) + offsetof(iso9660_dir_t, field))

// A both-endian 32-bit field: its first half is the little-endian one.
uint32_t littleEndian32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The DOS form of a recording time (iso9660_dtime_t at p), as recorded, in
// its own zone; a time no calendar has is DOS's first day.
void recordedTime(const uint8_t *p, uint16_t *time, uint16_t *date) {
    unsigned year = p[offsetof(iso9660_dtime_t, dt_year)];
    unsigned month = p[offsetof(iso9660_dtime_t, dt_month)];
    unsigned day = p[offsetof(iso9660_dtime_t, dt_day)];
    unsigned hour = p[offsetof(iso9660_dtime_t, dt_hour)];
    unsigned minute = p[offsetof(iso9660_dtime_t, dt_minute)];
    unsigned second = p[offsetof(iso9660_dtime_t, dt_second)];
    bool valid = month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 &&
                 second < 60;
    if (!valid) year = 0;
    dosTime(int(year) + 1900, int(month), int(day), int(hour), int(minute), int(second), time,
            date);
}

std::string identifier(const char *name, size_t length) {
    std::string s(name, length);
    size_t version = s.find(';');
    if (version != std::string::npos) s.erase(version);
    if (!s.empty() && s.back() == '.') s.pop_back();
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The record at data, of its full length len (already checked to fit).
IsoError decodeRecord(const uint8_t *data, size_t len, IsoEntry *out, bool *dots) {
    if (len < RECORD_FIXED) return IsoError::Damaged;
    size_t nameLength = *FIELD(data, filename);
    if (nameLength == 0 || RECORD_FIXED + nameLength > len) return IsoError::Damaged;
    const char *name = reinterpret_cast<const char *>(data + RECORD_FIXED);
    *dots = nameLength == 1 && (name[0] == 0 || name[0] == 1);
    uint8_t flags = *FIELD(data, file_flags);
    out->name = *dots ? std::string() : identifier(name, nameLength);
    out->directory = flags & ISO_DIRECTORY;
    out->hidden = flags & ISO_EXISTENCE;
    out->readable = !(flags & ISO_MULTIEXTENT) && *FIELD(data, file_unit_size) == 0 &&
                    *FIELD(data, interleave_gap) == 0;
    // The data follows the extended attribute record, if there is one.
    uint64_t block = uint64_t(littleEndian32(FIELD(data, extent))) + *FIELD(data, xa_length);
    if (block > UINT32_MAX) return IsoError::Damaged;
    out->block = uint32_t(block);
    out->sizeBytes = littleEndian32(FIELD(data, size));
    recordedTime(FIELD(data, recording_time), &out->time, &out->date);
    return IsoError::None;
}

} // namespace

IsoError decodeRootRecord(const uint8_t *data, size_t available, IsoEntry *out) {
    if (available < RECORD_FIXED || data[0] > available) return IsoError::Damaged;
    bool dots = false;
    IsoError e = decodeRecord(data, data[0], out, &dots);
    if (e != IsoError::None) return e;
    if (!out->directory || !out->readable) return IsoError::Damaged;
    out->name.clear();
    return IsoError::None;
}

IsoError decodeDirectory(const uint8_t *data, uint32_t size, std::vector<IsoEntry> *out) {
    out->clear();
    bool continued = false; // the last record said that more extents follow
    for (uint32_t blockStart = 0; blockStart < size; blockStart += ISO_BLOCKSIZE) {
        uint32_t end = size - blockStart < ISO_BLOCKSIZE ? size : blockStart + ISO_BLOCKSIZE;
        uint32_t at = blockStart;
        while (at < end && data[at] != 0) {
            size_t len = data[at];
            if (len > end - at) return IsoError::Damaged;
            IsoEntry e;
            bool dots = false;
            IsoError err = decodeRecord(data + at, len, &e, &dots);
            if (err != IsoError::None) return err;
            at += uint32_t(len);
            uint8_t flags = *FIELD(data + at - len, file_flags);
            bool more = flags & ISO_MULTIEXTENT;
            if (continued && !out->empty() && out->back().name == e.name) {
                // A further extent of a file in several: the file is listed
                // once, and not read.
                IsoEntry &first = out->back();
                uint64_t total = uint64_t(first.sizeBytes) + e.sizeBytes;
                first.sizeBytes = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
                first.readable = false;
            } else if (!dots && !(flags & ISO_ASSOCIATED)) {
                out->push_back(std::move(e));
            }
            continued = more;
        }
    }
    return IsoError::None;
}

} // namespace vpc::iso
