// The DOS services of interrupt 21h: the break state, drives, directories,
// find first and next, the handle calls of the streams, deletion and the
// program's end.
// Every call passes the program's segment in ES and in DS (a far read or
// write another segment in DS); a set carry flag means failure with the
// error code in AX. The calls that take only AX-DX and give back only AX
// go the short way (dosCall), the others with a whole register block.
#include "platform/api/dos.h"
#include "platform/dos/calls.h"

namespace {

DosRegs call(uint16_t ax) {
    DosRegs r = {};
    r.ax = ax;
    r.ds = programSegment();
    r.es = r.ds;
    return r;
}

uint16_t offsetOf(const void *p) {
    return uint16_t(reinterpret_cast<uintptr_t>(p));
}

int16_t result(const DosRegs &r) {
    return (r.flags & FLAG_CARRY) ? int16_t(r.ax) : 0;
}

// The short way: AX-DX and DS in, AX and the carry out. value gets AX
// when the call succeeds.
int16_t shortCall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t ds,
                  uint16_t *value) {
    uint32_t out = dosCall(ax, bx, cx, dx, ds);
    if (out & DOS_CALL_CARRY) return int16_t(uint16_t(out));
    if (value) *value = uint16_t(out);
    return 0;
}

int16_t pathCall(uint16_t ax, const char *path) {
    return shortCall(ax, 0, 0, offsetOf(path), programSegment(), nullptr);
}

// The disk transfer area: find first and next fill the one set with 1Ah.
void setTransferArea(uint16_t seg, uint16_t off) {
    shortCall(0x1A00, 0, 0, off, seg, nullptr);
}

// The transfer area the program had before its first find, read once:
// only the finds below set another, and each sets it back again.
struct TransferArea {
    bool known;
    uint16_t seg, off;
};
TransferArea previousArea = {false, 0, 0};

// Runs a find call (AX, CX, DX) with rec as the transfer area and sets the
// previous area again afterwards.
int16_t findCall(uint16_t ax, uint16_t cx, uint16_t dx, FindRecord *rec) {
    if (!previousArea.known) {
        DosRegs area = call(0x2F00);
        dosInt21(&area);
        previousArea = {true, area.es, area.bx};
    }
    setTransferArea(programSegment(), offsetOf(rec));
    int16_t err = shortCall(ax, 0, cx, dx, programSegment(), nullptr);
    setTransferArea(previousArea.seg, previousArea.off);
    return err;
}

// A read (3Fh) or write (40h) of count bytes at seg:off; done gets the
// bytes moved, 0 on failure.
int16_t transfer(uint16_t ax, uint16_t handle, uint16_t seg, uint16_t off, uint16_t count,
                 uint16_t *done) {
    uint32_t out = dosCall(ax, handle, count, off, seg);
    bool failed = (out & DOS_CALL_CARRY) != 0;
    if (done) *done = failed ? 0 : uint16_t(out);
    return failed ? int16_t(uint16_t(out)) : 0;
}

} // namespace

uint8_t dosGetBreak(void) {
    DosRegs r = call(0x3300);
    dosInt21(&r);
    return uint8_t(r.dx);
}

void dosSetBreak(uint8_t state) {
    DosRegs r = call(0x3301);
    r.dx = state;
    dosInt21(&r);
}

uint8_t dosGetDrive(void) {
    return uint8_t(dosCall(0x1900, 0, 0, 0, programSegment()));
}

uint8_t dosSetDrive(uint8_t drive) {
    return uint8_t(dosCall(0x0E00, 0, 0, drive, programSegment()));
}

int16_t dosGetCurrentDir(uint8_t drive, char *path64) {
    DosRegs r = call(0x4700);
    r.dx = drive;
    r.si = offsetOf(path64);
    dosInt21(&r);
    return result(r);
}

int16_t dosChangeDir(const char *path) {
    return pathCall(0x3B00, path);
}

int16_t dosMakeDir(const char *path) {
    return pathCall(0x3900, path);
}

int16_t dosDelete(const char *path) {
    return pathCall(0x4100, path);
}

int16_t dosFindFirst(const char *pattern, uint16_t attributes, FindRecord *rec) {
    return findCall(0x4E00, attributes, offsetOf(pattern), rec);
}

int16_t dosFindNext(FindRecord *rec) {
    return findCall(0x4F00, 0, 0, rec);
}

int16_t dosOpen(const char *path, uint8_t accessMode, uint16_t *handle) {
    return shortCall(uint16_t(0x3D00 | accessMode), 0, 0, offsetOf(path), programSegment(), handle);
}

int16_t dosCreate(const char *path, uint16_t attributes, uint16_t *handle) {
    return shortCall(0x3C00, 0, attributes, offsetOf(path), programSegment(), handle);
}

int16_t dosRead(uint16_t handle, void *buf, uint16_t count, uint16_t *done) {
    return transfer(0x3F00, handle, programSegment(), offsetOf(buf), count, done);
}

int16_t dosWrite(uint16_t handle, const void *buf, uint16_t count, uint16_t *done) {
    return transfer(0x4000, handle, programSegment(), offsetOf(buf), count, done);
}

int16_t dosReadFar(uint16_t handle, uint16_t seg, uint16_t count, uint16_t *done) {
    return transfer(0x3F00, handle, seg, 0, count, done);
}

int16_t dosWriteFar(uint16_t handle, uint16_t seg, uint16_t count, uint16_t *done) {
    return transfer(0x4000, handle, seg, 0, count, done);
}

int16_t dosClose(uint16_t handle) {
    return shortCall(0x3E00, handle, 0, 0, programSegment(), nullptr);
}

void dosExit(uint8_t status) {
    DosRegs r = call(uint16_t(0x4C00 | status));
    dosInt21(&r);
    for (;;) {
    }
}
