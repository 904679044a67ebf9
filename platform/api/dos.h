// DOS services (interrupt 21h) as plain functions.
//
// Results are 0 for success or a DOS error code (2 file not found,
// 3 path not found, 5 access denied, 0Fh invalid drive, 12h no more files,
// 53h failed through the critical-error handler). A disk error inside any
// call first raises interrupt 24h, whose answer decides between retrying
// and failing; with the break state on, a Ctrl-C waiting in the keyboard
// buffer is echoed as ^C and raises 23h.
#ifndef PLATFORM_DOS_H
#define PLATFORM_DOS_H

#include "platform/api/bios.h"

// File attribute bits, as in a directory entry and a find mask.
const uint8_t ATTR_READONLY = 0x01;
const uint8_t ATTR_HIDDEN = 0x02;
const uint8_t ATTR_SYSTEM = 0x04;
const uint8_t ATTR_VOLUME = 0x08;
const uint8_t ATTR_DIRECTORY = 0x10;
const uint8_t ATTR_ARCHIVE = 0x20;

// DOS error codes the program and the service share.
const int16_t DOSERR_FILE_NOT_FOUND = 0x02;
const int16_t DOSERR_PATH_NOT_FOUND = 0x03;
const int16_t DOSERR_TOO_MANY_OPEN = 0x04;
const int16_t DOSERR_ACCESS_DENIED = 0x05;
const int16_t DOSERR_INVALID_HANDLE = 0x06;
const int16_t DOSERR_INVALID_DRIVE = 0x0F;
const int16_t DOSERR_NO_MORE_FILES = 0x12;
const int16_t DOSERR_FAIL_ON_INT24 = 0x53;

// The 43-byte record that find first fills and find next continues.
struct FindRecord {
    uint8_t reserved[21]; // the search state kept by DOS
    uint8_t attributes;   // offset 21
    uint8_t time[2];      // offset 22, little-endian
    uint8_t date[2];      // offset 24
    uint8_t sizeBytes[4]; // offset 26
    char name[13];        // offset 30: 8.3 name in upper case, zero-terminated
};
static_assert(sizeof(FindRecord) == 43, "DOS find record is 43 bytes");

uint8_t dosGetDrive(void);          // 19h: current drive, 0 = A
uint8_t dosSetDrive(uint8_t drive); // 0Eh: drive 0 = A; returns the number of drives
int16_t dosGetCurrentDir(uint8_t drive, char *path64); // 47h: drive 0 = current, 1 = A;
                                                       // path without drive and leading backslash
int16_t dosChangeDir(const char *path);                // 3Bh
int16_t dosMakeDir(const char *path);                  // 39h
int16_t dosFindFirst(const char *pattern, uint16_t attributes, FindRecord *rec); // 4Eh
int16_t dosFindNext(FindRecord *rec);                                            // 4Fh
int16_t dosOpen(const char *path, uint8_t accessMode,
                uint16_t *handle); // 3Dh: 0 read, 1 write, 2 both
int16_t dosCreate(const char *path, uint16_t attributes, uint16_t *handle);  // 3Ch: create or empty
int16_t dosRead(uint16_t handle, void *buf, uint16_t count, uint16_t *done); // 3Fh
int16_t dosWrite(uint16_t handle, const void *buf, uint16_t count, uint16_t *done); // 40h
int16_t dosClose(uint16_t handle);                                                  // 3Eh
int16_t dosDelete(const char *path);                                                // 41h

// 33h: DOS's break state. On (1), DOS looks for a waiting Ctrl-C at every
// call; off (0), only at its character input and output.
uint8_t dosGetBreak(void);       // AL=0
void dosSetBreak(uint8_t state); // AL=1

InterruptHandler dosGetVector(uint8_t intNo);               // 35h
void dosSetVector(uint8_t intNo, InterruptHandler handler); // 25h
[[noreturn]] void dosExit(uint8_t status);                  // 4Ch

#endif
