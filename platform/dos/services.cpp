// The DOS services of interrupt 21h: the break state, drives, directories,
// find first and next, the handle calls of the streams, deletion and the
// program's end.
// Every call passes the program's segment in DS and ES; a set carry flag
// means failure with the error code in AX.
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

int16_t pathCall(uint16_t ax, const char *path) {
    DosRegs r = call(ax);
    r.dx = offsetOf(path);
    dosInt21(&r);
    return result(r);
}

// The disk transfer area: find first and next fill the one set with 1Ah.
void setTransferArea(uint16_t seg, uint16_t off) {
    DosRegs r = call(0x1A00);
    r.ds = seg;
    r.dx = off;
    dosInt21(&r);
}

// Runs a find call with rec as the transfer area and sets the previous
// area again afterwards.
int16_t findCall(DosRegs &r, FindRecord *rec) {
    DosRegs area = call(0x2F00);
    dosInt21(&area);
    setTransferArea(programSegment(), offsetOf(rec));
    dosInt21(&r);
    setTransferArea(area.es, area.bx);
    return result(r);
}

// A read (3Fh) or write (40h) of count bytes at buf; done gets the bytes
// moved, 0 on failure.
int16_t transfer(uint16_t ax, uint16_t handle, const void *buf, uint16_t count, uint16_t *done) {
    DosRegs r = call(ax);
    r.bx = handle;
    r.cx = count;
    r.dx = offsetOf(buf);
    dosInt21(&r);
    int16_t err = result(r);
    if (done) *done = err == 0 ? r.ax : 0;
    return err;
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
    DosRegs r = call(0x1900);
    dosInt21(&r);
    return uint8_t(r.ax);
}

uint8_t dosSetDrive(uint8_t drive) {
    DosRegs r = call(0x0E00);
    r.dx = drive;
    dosInt21(&r);
    return uint8_t(r.ax);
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
    DosRegs r = call(0x4E00);
    r.cx = attributes;
    r.dx = offsetOf(pattern);
    return findCall(r, rec);
}

int16_t dosFindNext(FindRecord *rec) {
    DosRegs r = call(0x4F00);
    return findCall(r, rec);
}

int16_t dosOpen(const char *path, uint8_t accessMode, uint16_t *handle) {
    DosRegs r = call(uint16_t(0x3D00 | accessMode));
    r.dx = offsetOf(path);
    dosInt21(&r);
    int16_t err = result(r);
    if (err == 0) *handle = r.ax;
    return err;
}

int16_t dosCreate(const char *path, uint16_t attributes, uint16_t *handle) {
    DosRegs r = call(0x3C00);
    r.cx = attributes;
    r.dx = offsetOf(path);
    dosInt21(&r);
    int16_t err = result(r);
    if (err == 0) *handle = r.ax;
    return err;
}

int16_t dosRead(uint16_t handle, void *buf, uint16_t count, uint16_t *done) {
    return transfer(0x3F00, handle, buf, count, done);
}

int16_t dosWrite(uint16_t handle, const void *buf, uint16_t count, uint16_t *done) {
    return transfer(0x4000, handle, buf, count, done);
}

int16_t dosReadFar(uint16_t handle, uint16_t seg, uint16_t count, uint16_t *done) {
    DosRegs r = call(0x3F00);
    r.ds = seg;
    r.bx = handle;
    r.cx = count;
    dosInt21(&r);
    int16_t err = result(r);
    *done = err == 0 ? r.ax : 0;
    return err;
}

int16_t dosWriteFar(uint16_t handle, uint16_t seg, uint16_t count, uint16_t *done) {
    DosRegs r = call(0x4000);
    r.ds = seg;
    r.bx = handle;
    r.cx = count;
    dosInt21(&r);
    int16_t err = result(r);
    *done = err == 0 ? r.ax : 0;
    return err;
}

int16_t dosClose(uint16_t handle) {
    DosRegs r = call(0x3E00);
    r.bx = handle;
    dosInt21(&r);
    return result(r);
}

void dosExit(uint8_t status) {
    DosRegs r = call(uint16_t(0x4C00 | status));
    dosInt21(&r);
    for (;;) {
    }
}
