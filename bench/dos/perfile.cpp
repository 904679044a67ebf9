// PERFILE.COM: what each of the installer's own steps per copied file
// costs in the DOS build, with no file data moved: the source's full path,
// the target path, the progress window's clear and line, a stream's open
// and close, the chunk's heap block, the find of the next name, and the
// copy of an empty file. Run from any drive with the copy benchmark's
// D:\KELDINST; prints the nanoseconds per step, timed by timer counter 0
// over ROUNDS rounds.
#include "bench/dos/pit_clock.h"
#include "installer/copy.h"
#include "installer/install.h"
#include "installer/texts.h"
#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "screen/screen.h"
#include "window/window.h"

namespace {

const uint16_t ROUNDS = 500;
const uint16_t STDOUT = 1;

char lines[20][60];
uint16_t lineCount = 0;

// Keeps one result line: the step's nanoseconds per round.
void note(const char *what, uint32_t counts) {
    if (lineCount == 20) return;
    formatText(lines[lineCount++], sizeof lines[0], "%s: %lu ns\r\n", what,
               (unsigned long)nsPerRound(counts, ROUNDS));
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    clockStart();
    dosSetDrive(3);
    if (dosChangeDir("\\KELDINST") != 0) exitProgram(1);
    FindRecord entry;
    if (dosFindFirst("*.*", 0, &entry) != 0) exitProgram(1);

    detectVideo();
    wopen(PROGRESS_ROW, PROGRESS_COL, PROGRESS_HEIGHT, PROGRESS_WIDTH, PROGRESS_ATTR, WIN_SHADOW);
    wsetattr(PROGRESS_ATTR);
    wtitle(progressTitle);

    char sourcePath[PATH_BUFFER_SIZE];
    char targetPath[PATH_BUFFER_SIZE];
    uint32_t t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++)
        fullPath(sourcePath, entry.name, PATH_BUFFER_SIZE);
    uint32_t t1 = clockNow();
    note("fullPath", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++)
        makeTargetPath(targetPath, sourcePath, 'C');
    t1 = clockNow();
    note("target path", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++)
        wclear();
    t1 = clockNow();
    note("wclear", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++) {
        wgotoxy(PROGRESS_TEXT_ROW, PROGRESS_TEXT_COL);
        wprintf(wputs, progressFormat, sourcePath);
    }
    t1 = clockNow();
    note("progress line", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++)
        formatText(formatBuf, FORMAT_BUF_SIZE, progressFormat, sourcePath);
    t1 = clockNow();
    note("its format", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++) {
        wgotoxy(PROGRESS_TEXT_ROW, PROGRESS_TEXT_COL);
        wputs(formatBuf);
    }
    t1 = clockNow();
    note("its print", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++) {
        seekCell(PROGRESS_ROW + 1, PROGRESS_COL + 3);
        vputrun(formatBuf, 37, PROGRESS_ATTR);
    }
    t1 = clockNow();
    note("its cells", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++) {
        Stream *s = streamOpen(sourcePath, "rb");
        streamClose(s);
    }
    t1 = clockNow();
    note("open rb, close", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++) {
        void *block = heapAlloc(COPY_CHUNK_BYTES);
        heapFree(block);
    }
    t1 = clockNow();
    note("heap block", t1 - t0);

    t0 = clockNow();
    uint16_t found = 0;
    while (found < ROUNDS && dosFindNext(&entry) == 0)
        found++;
    t1 = clockNow();
    note("find next", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++) {
        uint16_t handle = 0;
        dosOpen(sourcePath, 0, &handle);
        dosClose(handle);
    }
    t1 = clockNow();
    note("bare DOS open, close", t1 - t0);

    // The copy of an empty file (no data, so only the steps' own work and
    // the DOS calls), against the same DOS calls made bare.
    uint16_t handle = 0;
    if (dosCreate("C:\\PERFILE.IN", 0, &handle) == 0) dosClose(handle);
    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++)
        copyFile("C:\\PERFILE.OUT", "C:\\PERFILE.IN");
    t1 = clockNow();
    note("copy of an empty file", t1 - t0);

    t0 = clockNow();
    for (uint16_t i = 0; i < ROUNDS; i++) {
        uint16_t source = 0;
        uint16_t target = 0;
        uint16_t done = 0;
        dosOpen("C:\\PERFILE.IN", 0, &source);
        dosCreate("C:\\PERFILE.OUT", 0, &target);
        dosRead(source, targetPath, sizeof targetPath, &done);
        dosClose(source);
        dosClose(target);
    }
    t1 = clockNow();
    note("its DOS calls, bare", t1 - t0);
    dosDelete("C:\\PERFILE.IN");
    dosDelete("C:\\PERFILE.OUT");

    wclose();
    for (uint16_t i = 0; i < lineCount; i++) {
        uint16_t done = 0;
        dosWrite(STDOUT, lines[i], uint16_t(strLength(lines[i])), &done);
    }
    exitProgram(0);
}
